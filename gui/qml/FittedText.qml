import QtQuick 2.9

// A text that wraps at word boundaries, or inside a word too long for a line
// (a package name without spaces), and that shortens such words in the
// middle while it needs more lines than maximumLineCount allows. The cut
// lies nearer a word's start: a package name followed by its version ends
// in what tells two packages apart. When even the shortest words need too
// many lines, the text as written gives way in its middle instead, nearer
// its end: its start tells what happened, its end names the package and
// its version. It shows as written: a package name's markup is no markup.
// Each cut is found by halving, so that a text of any length takes a few
// layouts. Set fullText; text is what is shown.
Text {
    id: fitted

    property string fullText: ""
    // No word is shortened below this many characters.
    property int shortestWord: 9

    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    // Only when not even the ellipsis fits.
    elide: Text.ElideRight

    onFullTextChanged: fit()
    onWidthChanged: fit()
    onFontChanged: fit()
    onMaximumLineCountChanged: fit()
    Component.onCompleted: fit()

    // Measures a word on one line without laying out a text.
    FontMetrics {
        id: metrics
        font: fitted.font
    }

    function shortened(word, keep) {
        if (keep >= word.length)
            return word
        var head = Math.floor((keep - 1) / 3)
        return word.slice(0, head) + "\u2026" + word.slice(word.length - (keep - 1 - head))
    }

    // Shows the text that shown(count) makes of the largest count from low to
    // high that fits, or of low when none does.
    function showLargestFitting(low, high, shown) {
        while (low < high) {
            var middle = Math.ceil((low + high) / 2)
            text = shown(middle)
            if (truncated)
                high = middle - 1
            else
                low = middle
        }
        text = shown(low)
    }

    function fit() {
        text = fullText
        if (!truncated)
            return
        // Words and the blanks between them; only a word wider than a line may be cut.
        var parts = fullText.split(/(\s+)/)
        var longest = 0
        var cut = parts.map(function (part, index) {
            var tooWide = index % 2 === 0 && metrics.advanceWidth(part) > width
            if (tooWide)
                longest = Math.max(longest, part.length)
            return tooWide
        })
        if (longest > shortestWord) {
            showLargestFitting(shortestWord, longest - 1, function (count) {
                return parts.map(function (part, index) {
                    return cut[index] ? shortened(part, count) : part
                }).join("")
            })
            if (!truncated)
                return
        }
        // Its words whole again: the version at the end of a name of words is one.
        showLargestFitting(0, fullText.length - 1, function (count) {
            var head = Math.ceil(count * 3 / 5)
            return fullText.slice(0, head) + "\u2026" + fullText.slice(fullText.length - (count - head))
        })
    }
}
