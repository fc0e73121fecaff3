// Everything a panel author needs: tables, controls, panel base, constraint
// engine and the table checker.
#pragma once

#include "panels/common/base_control.h"
#include "panels/common/base_print_panel.h"
#include "panels/common/controls_basic.h"
#include "panels/common/controls_clock.h"
#include "panels/common/controls_popup.h"
#include "panels/common/controls_radio.h"
#include "panels/common/controls_text.h"
#include "panels/common/declaration_check.h"
#include "panels/common/declaration_tables.h"
#include "panels/common/pde_choice.h"
#include "panels/common/quick_vppd.h"
