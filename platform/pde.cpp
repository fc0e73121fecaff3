#include "platform/pde.h"

namespace vl {

PPDFilePtr OpenPPDFile(const std::string &path) {
    PPDFilePtr ppd(ppdOpenFile(path.c_str()));
    if (ppd)
        ppdMarkDefaults(ppd.get());
    return ppd;
}

bool BasicPDECallback::willChangePPDOptionKeyValue(const std::string &option,
                                                   const std::string &choice) {
    if (!ppd_)
        return false;
    ppd_option_t *o = ppdFindOption(ppd_, option.c_str());
    if (!o || !ppdFindChoice(o, choice.c_str()))
        return false;
    ppdMarkOption(ppd_, option.c_str(), choice.c_str());
    return true;
}

} // namespace vl
