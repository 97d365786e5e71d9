#include "gui/viewmodels/system/languageviewmodel.h"

#include "gui/shell/standinrecord.h"

using ViewModelStandIn::record;

LanguageViewModel::LanguageViewModel(QObject* parent, LanguageTranslation* translation)
    : AbstractViewModel(parent)
    , m_translation(translation)
{
}

void LanguageViewModel::deinit()
{
    record(this, "deinit()");
}

void LanguageViewModel::doInit()
{
    record(this, "doInit()");
}
