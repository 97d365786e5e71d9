import QtQuick 2.9

// A text that wraps at word boundaries, or inside a word too long for a line
// (a package name without spaces), and that shortens such words in the
// middle while it needs more lines than maximumLineCount allows. The cut
// lies nearer a word's start: a package name followed by its version ends
// in what tells two packages apart. Words of a sentence are never cut; a
// sentence too long is elided at its end. Set fullText; text is what is shown.
Text {
    id: fitted

    property string fullText: ""
    // No word is shortened below this many characters.
    property int shortestWord: 9

    wrapMode: Text.Wrap
    // Only when even the shortened words do not fit.
    elide: Text.ElideRight

    onFullTextChanged: fit()
    onWidthChanged: fit()
    onFontChanged: fit()
    onMaximumLineCountChanged: fit()
    Component.onCompleted: fit()

    // Measures a word on one line, as the text would draw it.
    Text {
        id: probe
        visible: false
        font: fitted.font
    }

    function shortened(word, keep) {
        if (keep >= word.length)
            return word
        var head = Math.floor((keep - 1) / 3)
        return word.slice(0, head) + "\u2026" + word.slice(word.length - (keep - 1 - head))
    }

    function fit() {
        text = fullText
        if (!truncated)
            return
        // Words and the blanks between them, each word with the characters it keeps.
        var parts = fullText.split(/(\s+)/)
        var keep = parts.map(function (part, index) {
            probe.text = index % 2 === 0 ? part : ""
            // Only a word wider than a line may be cut.
            return probe.implicitWidth > width ? part.length : 0
        })
        while (truncated) {
            var longest = -1
            for (var i = 0; i < parts.length; i += 2) {
                if (keep[i] > shortestWord && (longest < 0 || keep[i] > keep[longest]))
                    longest = i
            }
            if (longest < 0)
                return
            keep[longest] -= 1
            text = parts.map(function (part, index) {
                return keep[index] > 0 ? shortened(part, keep[index]) : part
            }).join("")
        }
    }
}
