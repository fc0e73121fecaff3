// Everything a panel author needs: tables, controls, panel base, constraint
// engine and the table checker.
#pragma once

#include "base_control.h"
#include "base_print_panel.h"
#include "controls_basic.h"
#include "controls_clock.h"
#include "controls_popup.h"
#include "controls_radio.h"
#include "controls_text.h"
#include "declaration_check.h"
#include "declaration_tables.h"
#include "pde_choice.h"
#include "quick_vppd.h"
