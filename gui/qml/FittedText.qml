import QtQuick 2.9

// A text that wraps at word boundaries, or inside a word too long for a line
// (a package name without spaces), and that shortens such words in the
// middle while it needs more lines than maximumLineCount allows. The cut
// lies nearer a word's start: a package name followed by its version ends
// in what tells two packages apart. When even the shortest words need too
// many lines, the text as written gives way in its middle instead, nearer
// its end: its start tells what happened, its end names the package and
// its version. It shows as written: a package name's markup is no markup.
// Cuts fall between whole characters: an emoji, a flag or a letter with its
// accent stays whole or goes. Each cut is found by halving, so that a text
// of any length takes a few layouts. Set fullText; text is what is shown.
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

    // Whether the code point belongs to the character before it: a combining
    // mark, a variation selector, a skin tone, an emoji tag or a joiner.
    function joinsPrevious(code) {
        return (code >= 0x0300 && code <= 0x036F) || (code >= 0x1AB0 && code <= 0x1AFF)
                || (code >= 0x1DC0 && code <= 0x1DFF) || (code >= 0x20D0 && code <= 0x20FF)
                || (code >= 0xFE00 && code <= 0xFE0F) || (code >= 0xFE20 && code <= 0xFE2F)
                || code === 0x200C || code === 0x200D || (code >= 0x1F3FB && code <= 0x1F3FF)
                || (code >= 0xE0020 && code <= 0xE007F) || (code >= 0xE0100 && code <= 0xE01EF)
    }

    // Where the text's characters, as a reader counts them, begin, and its
    // end: a cut between two of them splits no surrogate pair and parts no
    // accent, skin tone, flag or joined emoji from the rest of its character.
    function characterStarts(text) {
        var starts = []
        var previous = 0
        // A flag's first half began the last character.
        var halfFlag = false
        for (var at = 0; at < text.length; ) {
            var code = text.charCodeAt(at)
            var size = 1
            var low = at + 1 < text.length ? text.charCodeAt(at + 1) : 0
            if (code >= 0xD800 && code <= 0xDBFF && low >= 0xDC00 && low <= 0xDFFF) {
                code = 0x10000 + (code - 0xD800) * 0x400 + (low - 0xDC00)
                size = 2
            }
            var flag = code >= 0x1F1E6 && code <= 0x1F1FF
            var joins = starts.length > 0
                    && (joinsPrevious(code) || (previous === 0x200D && code >= 0x2000) || (flag && halfFlag))
            if (!joins)
                starts.push(at)
            halfFlag = flag && !halfFlag
            previous = code
            at += size
        }
        starts.push(text.length)
        return starts
    }

    // The text with its first head and last tail characters around the
    // ellipsis; starts are its characterStarts.
    function keptAround(text, starts, head, tail) {
        return text.slice(0, starts[head]) + "\u2026" + text.slice(starts[starts.length - 1 - tail])
    }

    function shortened(word, starts, keep) {
        if (keep >= starts.length - 1)
            return word
        var head = Math.floor((keep - 1) / 3)
        return keptAround(word, starts, head, keep - 1 - head)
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
        var starts = parts.map(function (part, index) {
            if (index % 2 !== 0 || metrics.advanceWidth(part) <= width)
                return null
            var wordStarts = characterStarts(part)
            longest = Math.max(longest, wordStarts.length - 1)
            return wordStarts
        })
        if (longest > shortestWord) {
            showLargestFitting(shortestWord, longest - 1, function (count) {
                return parts.map(function (part, index) {
                    return starts[index] ? shortened(part, starts[index], count) : part
                }).join("")
            })
            if (!truncated)
                return
        }
        // Its words whole again: the version at the end of a name of words is one.
        var textStarts = characterStarts(fullText)
        showLargestFitting(0, textStarts.length - 2, function (count) {
            var head = Math.ceil(count * 3 / 5)
            return keptAround(fullText, textStarts, head, count - head)
        })
    }
}
