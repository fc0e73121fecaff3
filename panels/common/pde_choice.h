// PDEChoice: one choice of a PPD option, as the PPD-bound controls keep it.
#pragma once

#include <cups/ppd.h>

#include <string>
#include <vector>

class PDEChoice {
  public:
    static PDEChoice choiceWithChoice(ppd_choice_t *choice) { return PDEChoice(choice); }
    explicit PDEChoice(ppd_choice_t *choice = nullptr) : choice_(choice) {}

    ppd_choice_t *choice() const { return choice_; }
    // The choice's translation text (UTF-8: libcups converts it on loading).
    const std::string &userTitle() const;
    // The choice keyword.
    const std::string &ppdTitle() const;

  private:
    ppd_choice_t *choice_;
    mutable std::string userTitle_, ppdTitle_;
    mutable bool haveUserTitle_ = false, havePPDTitle_ = false;
};

// The choices of an option: ArrayFromPPDOption<PDEChoice>(option) (pde_ppd.h).
