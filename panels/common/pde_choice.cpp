/*
 * Both titles are copied from the ppd_choice_t on first call and cached; without a choice they
 * stay empty.
 */
#include "panels/common/pde_choice.h"

const std::string &PDEChoice::userTitle() const {
    if (!haveUserTitle_ && choice_) {
        userTitle_ = choice_->text;
        haveUserTitle_ = true;
    }
    return userTitle_;
}

const std::string &PDEChoice::ppdTitle() const {
    if (!havePPDTitle_ && choice_) {
        ppdTitle_ = choice_->choice;
        havePPDTitle_ = true;
    }
    return ppdTitle_;
}
