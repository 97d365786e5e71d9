/*
 * Reads every source text of a .ts file, keyed by the latest context name, and answers translation
 * requests for those keys with the text wrapped in white square brackets.
 */
#include "tests/support/pseudotranslator.h"

#include <QDebug>
#include <QFile>
#include <QXmlStreamReader>

namespace KT7Test {

QString PseudoTranslator::mark(const QString& text)
{
    return QStringLiteral("\u27e6") + text + QStringLiteral("\u27e7");
}

bool PseudoTranslator::loadTs(const QString& tsPath)
{
    QFile file(tsPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&file);
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Any "name" element sets the context, so each context's name must come before its
        // messages.
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            m_texts.insert(context + QLatin1Char('\n') + xml.readElementText());
    }
    if (xml.hasError())
        qWarning() << tsPath << xml.errorString();
    return !xml.hasError() && !m_texts.isEmpty();
}

QString PseudoTranslator::translate(const char* context, const char* sourceText, const char*, int) const
{
    const QString source = QString::fromUtf8(sourceText);
    // An empty result lets Qt fall back to other translators or the source text, which leaves the
    // text unmarked.
    if (!m_texts.contains(QString::fromUtf8(context) + QLatin1Char('\n') + source))
        return QString();
    return mark(source);
}

} // namespace KT7Test
