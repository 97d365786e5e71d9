#ifndef KT7TEST_PSEUDOTRANSLATOR_H
#define KT7TEST_PSEUDOTRANSLATOR_H

#include <QSet>
#include <QString>
#include <QTranslator>

namespace KT7Test {

// A pseudo-language made from a translation file (.ts): every text the file
// holds is shown marked, "⟦Results⟧", so a screen shows plainly which of its
// texts pass through the translation and are known to the file; a text not
// in the file, or not passed through qsTr/tr, shows unmarked.
class PseudoTranslator : public QTranslator
{
public:
    static QString mark(const QString& text);

    // False when the file cannot be read or holds no text.
    bool loadTs(const QString& tsPath);
    bool isEmpty() const override { return m_texts.isEmpty(); }
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;

private:
    // "context\nsource"
    QSet<QString> m_texts;
};

} // namespace KT7Test

#endif // KT7TEST_PSEUDOTRANSLATOR_H
