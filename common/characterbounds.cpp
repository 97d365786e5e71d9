#include "common/characterbounds.h"

#include <QTextBoundaryFinder>

namespace Kt7Util {

namespace {

// Whether a regional indicator, half a flag, starts at the offset.
bool startsIndicator(const QString& text, int at)
{
    if (at + 1 >= text.size() || !text.at(at).isHighSurrogate() || !text.at(at + 1).isLowSurrogate())
        return false;
    const uint code = QChar::surrogateToUcs4(text.at(at), text.at(at + 1));
    return code >= 0x1F1E6 && code <= 0x1F1FF;
}

} // namespace

QVector<int> CharacterBounds::of(const QString& text)
{
    QVector<bool> bound(text.size() + 1, false);
    bound[0] = true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (int at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        bound[at] = true;
    // Qt 5.15 pairs the regional indicators of flags that follow another
    // emoji wrongly: a run of them pairs from its start, whatever comes before.
    int indicators = 0;
    for (int at = 0; at < text.size();) {
        if (!startsIndicator(text, at)) {
            indicators = 0;
            ++at;
            continue;
        }
        if (indicators > 0)
            bound[at] = indicators % 2 == 0;
        ++indicators;
        at += 2;
    }
    QVector<int> bounds;
    for (int at = 0; at <= text.size(); ++at) {
        if (bound[at])
            bounds << at;
    }
    return bounds;
}

} // namespace Kt7Util
