#include "pde_choice.h"

const std::string& PDEChoice::userTitle() const
{
    if (!haveUserTitle_ && choice_) {
        userTitle_ = choice_->text;
        haveUserTitle_ = true;
    }
    return userTitle_;
}

const std::string& PDEChoice::ppdTitle() const
{
    if (!havePPDTitle_ && choice_) {
        ppdTitle_ = choice_->choice;
        havePPDTitle_ = true;
    }
    return ppdTitle_;
}

std::vector<PDEChoice> ArrayFromPPDOption(ppd_option_t* option)
{
    std::vector<PDEChoice> out;
    for (int i = 0; option && i < option->num_choices; ++i)
        out.push_back(PDEChoice::choiceWithChoice(&option->choices[i]));
    return out;
}
