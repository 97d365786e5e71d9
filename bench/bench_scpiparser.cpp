// Parse time per SCPI line over the command table in short, long and mixed
// forms, and the same lines through the dispatcher with a trivial operation.
#include <cstdio>

#include <QList>
#include <QString>

#include "bench/benchtiming.h"
#include "scpicom/jpacscpiparserwrapper.h"
#include "scpicom/scpicom.h"
#include "tests/scpicom/scpilines.h"

int main()
{
    QList<QString> lines;
    for (int index = 0; index < ScpiTable::kCommandCount; ++index) {
        for (int form = 0; form < 3; ++form)
            lines << QString::fromUtf8(ScpiLines::validLine(index, ScpiLines::Form(form)));
    }
    // The last entries of the table are the ones the matcher reaches last.
    const QString late = QStringLiteral("METH:DEL \"method name\"");

    const JPACScpiParserWrapper parser;
    ScpiCom scpi;
    scpi.initialize(nullptr);
    for (unsigned index = 0; index < ScpiTable::kCommandCount; ++index)
        scpi.setOperation(index, ScpiCom::AnswerForm::Status, [](const ScpiCommand&, QString&) { return true; });

    int failures = 0;
    const int rounds = 200;
    const double parseMs = KT7Bench::medianMs(rounds, [&] {
        for (const QString& line : lines) {
            ScpiCommand command(line);
            failures += parser.ParseCommand(command) != 0;
        }
    });
    const double lateMs = KT7Bench::medianMs(rounds, [&] {
        for (int i = 0; i < lines.size(); ++i) {
            ScpiCommand command(late);
            failures += parser.ParseCommand(command) != 0;
        }
    });
    const double dispatchMs = KT7Bench::medianMs(rounds, [&] {
        for (const QString& line : lines) {
            QString answer;
            failures += !scpi.handleScpiCommand(line, answer);
        }
    });

    const double perLine = 1000.0 / lines.size();
    std::printf("scpi parse: %.2f us per line (median of %d rounds over %d lines)\n", parseMs * perLine,
                rounds, int(lines.size()));
    std::printf("scpi parse of the last table entry: %.2f us per line\n", lateMs * perLine);
    std::printf("scpi dispatch: %.2f us per line\n", dispatchMs * perLine);
    std::printf("failures: %d\n", failures);
    return failures == 0 ? 0 : 1;
}
