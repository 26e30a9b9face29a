// The instructions window and its built-in text: the text's form as stored (Windows-1252 bytes,
// CR LF lines, five blocks, the fixed sentences and where they stand), and the window opened
// from Help > Instructions: read-only text, the ways it closes and the ways it does not.

#include "fakes.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <functional>

using testing::Harness;

namespace {

// Entry 0 is unused so that each index equals its sentence number; callers here only ask for
// sentences 1 to 19, and they compare bytes, so every quote and blank must match the stored text
// exactly.
const char *const kSentences[20] = {
    nullptr,
    "Decide who will go first.",
    "Click the \"Shuffle Cards\" button.",
    "Click on the card pile (the card pile is the blue card with the heart emblem) to reveal the "
    "first card.",
    "A card will appear on the screen.",
    "The first player reads and follows the instructions on the card.",
    "When the \"task\" has been completed, the second player clicks on the card pile, then reads and "
    "follows the instructions on the card.",
    "Each person takes turns until all of the \"tasks\" have been completed.",
    "Several playing cards indicate a specified amount of time to perform the task.(But, take as long "
    "as you want!)",
    "When these cards are drawn, a timer will automatically appear on the screen.",
    "To start the timer, click on the \"Start Timer\" button.",
    "When the time has ended, the timer will beep softly, and flash red.",
    "(The timer will disappear when you click on the next card.)",
    "\"Suggestion Cards\" are included as an aid in keeping the \"spark\" glowing daily!",
    "To view the \"Suggestion Cards\" click on  \"Suggestion Cards\" in the menu bar.",
    "The Suggestion Cards window will appear.",
    "Click on the \"Shuffle Cards\" button to shuffle the cards.",
    "Click on the card pile to view the card.",
    "Continue clicking on the card pile to view more cards.",
    "When you have finished viewing the cards, click on the \"Back\" button to return you to the main "
    "screen.",
};

// Returns raw bytes rather than a QString so that comparisons run against the file's Windows-1252
// bytes with no decoding step; n must lie in 1 to 19.
QByteArray sentence(int n)
{
    return QByteArray(kSentences[n]);
}

// The stored text cut into lines and blocks; blocks joined back into running text by plain
// concatenation, which restores a sentence broken over lines because the blank stays on the
// upper line.
struct StoredText {
    // The whole resource as read; it stays empty when the file cannot be opened, which textForm
    // reports before any rule runs.
    QByteArray raw;
    QList<QByteArray> lines;  // without their CR LF
    QList<QList<int>> blocks; // line indices of each block
    QByteArray joined;        // all lines concatenated
    // Together with columnAt, this maps an offset found in joined back to a line and a column, so
    // a sentence located in the running text can be checked for where it starts on its line.
    QList<int> lineAt;        // line index of each byte of joined
    // Column, within its own line, of each byte of joined; for example, the first byte of the
    // second line gets column 0.
    QList<int> columnAt;

    // Example trace: "a\r\n\r\nb\r\n" splits on LF into "a\r", "\r", "b\r", "". The empty piece
    // after the final LF is dropped and each CR is chopped, leaving "a", "", "b" and the blocks
    // {0} and {2}.
    StoredText()
    {
        QFile f(QStringLiteral(":/instructions.txt"));
        if (f.open(QIODevice::ReadOnly))
            raw = f.readAll();
        lines = raw.split('\n');
        // The size check keeps a lone empty piece, so an empty file yields one empty line and two
        // empty blocks rather than no lines at all.
        const bool endsWithBreak = lines.size() > 1 && lines.last().isEmpty();
        if (endsWithBreak)
            lines.removeLast();
        for (auto &l : lines)
            if (l.endsWith('\r'))
                l.chop(1);
        // Each empty line closes the block collected so far, even when that block is empty, so two
        // blank lines in a row show up as an empty block and change the sizes that textForm
        // checks.
        QList<int> current;
        for (int i = 0; i < lines.size(); ++i) {
            if (lines[i].isEmpty()) {
                blocks.append(current);
                current.clear();
            } else {
                current.append(i);
            }
        }
        // The last block has no blank line after it, so it is closed here.
        blocks.append(current);
        // Empty lines add no bytes, and no separator is inserted between lines, so a break only
        // joins back correctly when the blank before it stays at the end of the upper line.
        for (int i = 0; i < lines.size(); ++i)
            for (int c = 0; c < lines[i].size(); ++c) {
                joined.append(lines[i][c]);
                lineAt.append(i);
                columnAt.append(c);
            }
    }

    // Safe on a text of the wrong shape: a missing block or line reads as empty.
    QByteArray blockLine(int b, int k) const { return lines.value(blocks.value(b).value(k, -1)); }
    // Pass skipLines = 1 to drop a heading line; a block index out of range gives an empty result.
    QByteArray block(int b, int skipLines = 0) const
    {
        QByteArray s;
        for (int k = skipLines; k < blocks.value(b).size(); ++k)
            s += blockLine(b, k);
        return s;
    }
    // Separator lines belong to no block, so an empty line's index returns -1.
    int blockOfLine(int line) const
    {
        for (int b = 0; b < blocks.size(); ++b)
            if (blocks[b].contains(line))
                return b;
        return -1;
    }
};

// These values index blocks in file order and match the text only while it has exactly the five
// blocks that textForm checks.
enum Block { Foreword, Dedication, HowToPlay, TimerBlock, SuggestionBlock };

using Rule = std::function<QString(const StoredText &)>;

// Each rule returns an empty string on success; a failure gives this message, with the offending
// bytes read as Latin-1 after a colon.
QString fail(const char *what, const QByteArray &detail = {})
{
    return detail.isEmpty() ? QString::fromLatin1(what)
                            : QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLatin1(detail));
}

// joinWith(1, 3) gives sentence 1, a blank, sentence 2, a blank, then sentence 3, which is the
// running text that a correct line break yields in joined.
QByteArray joinWith(int from, int to, const char *blank = " ")
{
    QByteArray s = sentence(from);
    for (int n = from + 1; n <= to; ++n)
        s += blank + sentence(n);
    return s;
}

// The game window on screen, then Help > Instructions.
velmora::Program &openInstructions(Harness &h)
{
    // The game window must be up before the menu item is triggered.
    h.startAndHandOver();
    h.p().Mainfrm().mnuInstruct->trigger();
    return h.p();
}

} // namespace

using Keys = std::function<void(QPlainTextEdit *)>;

// These declarations let the std::function types travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(Rule)
Q_DECLARE_METATYPE(Keys)

class InstrTest : public QObject {
    Q_OBJECT
private slots:
    void textForm_data();
    void textForm();
    void sentencePlacement_data();
    void sentencePlacement();

    void opensCentredBesideGameWindow();
    void showsDecodedTextLineForLine();
    void everyLineFitsTheBox();
    void keysChangeNothing_data();
    void keysChangeNothing();
    void escapeLeavesItOpen();
    void closesAndReopensAnew_data();
    void closesAndReopensAnew();
    void secondOpenKeepsWindowAndPosition();
    void scrollsToLastBlock();
    void exitClosesItOnlyIfOpen_data();
    void exitClosesItOnlyIfOpen();
    void countdownRunsOnWhileOpen();
};

// Each row carries one rule checked against the parsed text, so a failure names the rule that
// broke.
void InstrTest::textForm_data()
{
    QTest::addColumn<Rule>("rule");

    QTest::newRow("52 lines, each ending in CR LF") << Rule([](const StoredText &t) {
        if (!t.raw.endsWith("\r\n"))
            return fail("last line lacks CR LF");
        // All three counts must equal 52, so every CR is paired with an LF and no lone CR or LF
        // exists.
        if (t.raw.count("\r\n") != 52 || t.raw.count('\r') != 52 || t.raw.count('\n') != 52)
            return fail("not 52 CR LF pairs, or a stray CR or LF");
        return QString();
    });
    QTest::newRow("no line longer than 62 characters") << Rule([](const StoredText &t) {
        for (const auto &l : t.lines)
            if (l.size() > 62)
                return fail("too long", l);
        return QString();
    });
    QTest::newRow("five blanks open the first line, no other line indented") << Rule([](const StoredText &t) {
        // Exactly five blanks: the sixth character must not be a blank.
        if (!t.lines.value(0).startsWith("     ") || t.lines.value(0).at(5) == ' ')
            return fail("first line", t.lines.value(0));
        for (int i = 1; i < t.lines.size(); ++i)
            if (t.lines[i].startsWith(' '))
                return fail("indented", t.lines[i]);
        return QString();
    });
    QTest::newRow("blocks of 13, 4, 13, 8, 10 lines, one empty line between") << Rule([](const StoredText &t) {
        // These sizes add up to 48 lines; with the four separators that makes 52, which agrees
        // with the 52 CR LF pairs.
        const QList<int> sizes{13, 4, 13, 8, 10};
        QList<int> got;
        for (const auto &b : t.blocks)
            got.append(int(b.size()));
        if (got != sizes)
            return fail("block sizes differ");
        // Empty lines: only the four separators, at 14, 19, 33 and 42 counting from 1.
        QList<int> empties;
        for (int i = 0; i < t.lines.size(); ++i)
            if (t.lines[i].isEmpty())
                empties.append(i);
        if (empties != QList<int>{13, 18, 32, 41})
            return fail("empty lines misplaced");
        return QString();
    });
    QTest::newRow("headings alone on their lines") << Rule([](const StoredText &t) {
        if (t.blockLine(TimerBlock, 0) != "TIMER:")
            return fail("timer heading", t.blockLine(TimerBlock, 0));
        if (t.blockLine(SuggestionBlock, 0) != "SUGGESTION CARDS:")
            return fail("suggestion heading", t.blockLine(SuggestionBlock, 0));
        if (t.raw.count("TIMER:") != 1 || t.raw.count("SUGGESTION CARDS:") != 1)
            return fail("a heading stands elsewhere too");
        return QString();
    });
    QTest::newRow("a line broken inside the running text keeps the blank on the upper line")
        << Rule([](const StoredText &t) {
               for (int b = 0; b < t.blocks.size(); ++b) {
                   // The timer and suggestion blocks open with a heading line that ends with no
                   // blank, so the break check starts at their second line.
                   const int headings = b >= TimerBlock ? 1 : 0;
                   // Every line of a block except the last must end in a blank, because joined
                   // inserts no separator between lines.
                   for (int k = headings; k + 1 < t.blocks[b].size(); ++k)
                       if (!t.lines[t.blocks[b][k]].endsWith(' '))
                           return fail("no blank at the break", t.lines[t.blocks[b][k]]);
                   // The guard keeps an empty block from reaching last().
                   if (!t.blocks[b].isEmpty() && t.lines[t.blocks[b].last()].endsWith(' '))
                       return fail("blank at the end of a block", t.lines[t.blocks[b].last()]);
               }
               return QString();
           });
    QTest::newRow("the timer block is sentences 8 to 12 and nothing else") << Rule([](const StoredText &t) {
        // Skips the heading so that only the body is compared.
        const QByteArray body = t.block(TimerBlock, 1);
        return body == joinWith(8, 12) ? QString() : fail("timer block", body);
    });
    QTest::newRow("the suggestion block is sentences 13 to 19 and nothing else") << Rule([](const StoredText &t) {
        const QByteArray body = t.block(SuggestionBlock, 1);
        // Two blanks end sentence 13 and two more come before sentence 18; the other sentences in
        // this block are joined by one blank.
        const QByteArray want = sentence(13) + "  " + joinWith(14, 17) + "  " + joinWith(18, 19);
        return body == want ? QString() : fail("suggestion block", body);
    });
    QTest::newRow("the line of sentence 13 ends with two blanks") << Rule([](const StoredText &t) {
        const QByteArray s13 = sentence(13);
        // When indexOf returns -1, end becomes size - 2, which the next check catches as not
        // found.
        const int end = int(t.joined.indexOf(s13)) + int(s13.size()) - 1;
        if (end < int(s13.size()) - 1)
            return fail("sentence 13 not found");
        const QByteArray line = t.lines[t.lineAt[end]];
        // The rest of the line after the sentence's last byte must be exactly two blanks.
        return line.mid(t.columnAt[end] + 1) == "  " ? QString() : fail("line of sentence 13", line);
    });
    QTest::newRow("how to play: the program named, sentences 1 to 7 in a run, the program again")
        << Rule([](const StoredText &t) {
               const QByteArray body = t.block(HowToPlay);
               const QByteArray run = joinWith(1, 7);
               // at <= 0 fails both a missing run and a run at the very start, since a remark must
               // come before it.
               const int at = int(body.indexOf(run));
               if (at <= 0)
                   return fail("sentences 1 to 7 not in a run", body);
               const QByteArray before = body.left(at);
               const QByteArray after = body.mid(at + run.size());
               if (!before.contains("\"Velmora\"") || !before.contains("telephone")
                   || !before.contains("television") || !before.contains("light"))
                   return fail("settling-in remark", before);
               // The leading blank shows the run is followed by more text on the same line or
               // after a break.
               if (!after.startsWith(' ') || !after.contains("\"Velmora\""))
                   return fail("closing remark", after);
               return QString();
           });
    QTest::newRow("\"Velmora\" four times, always quoted: twice in the dedication") << Rule([](const StoredText &t) {
        // The plain and quoted counts must both be 4, so no occurrence of the name stands without
        // quotes.
        if (t.raw.count("Velmora") != 4 || t.raw.count("\"Velmora\"") != 4)
            return fail("not four quoted names");
        if (t.block(Dedication).count("\"Velmora\"") != 2 || t.block(HowToPlay).count("\"Velmora\"") != 2)
            return fail("names in the wrong blocks");
        return QString();
    });
    QTest::newRow("one character outside ASCII: 0x92 as an apostrophe in the foreword")
        << Rule([](const StoredText &t) {
               int count = 0;
               for (char c : t.raw)
                   count += (uchar(c) >= 0x80 || (uchar(c) < 0x20 && c != '\r' && c != '\n')) ? 1 : 0;
               const int at = int(t.joined.indexOf('\x92'));
               // at < 1 rules out a missing byte and one at offset 0, so the byte before it
               // exists.
               if (count != 1 || at < 1)
                   return fail("not exactly one 0x92");
               if (t.blockOfLine(t.lineAt[at]) != Foreword)
                   return fail("0x92 outside the foreword");
               // Both neighbours must be letters once read as Latin-1 code points.
               if (!QChar::isLetter(uchar(t.joined[at - 1])) || !QChar::isLetter(uchar(t.joined[at + 1])))
                   return fail("0x92 not between letters");
               return QString();
           });
    QTest::newRow("about 2,600 characters") << Rule([](const StoredText &t) {
        // A loose size band that catches a truncated or duplicated text.
        return t.raw.size() >= 2400 && t.raw.size() <= 2800 ? QString()
                                                            : fail("size", QByteArray::number(t.raw.size()));
    });
}

void InstrTest::textForm()
{
    QFETCH(Rule, rule);
    // Static, so the resource is read and parsed once for all rows.
    static const StoredText text;
    // Checked first, so a missing resource gives one clear message instead of a failure from every
    // rule.
    QVERIFY2(!text.raw.isEmpty(), "instructions text missing");
    const QString failure = rule(text);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void InstrTest::sentencePlacement_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("blanksBefore"); // 0: the sentence begins a line

    for (int n = 1; n <= 19; ++n) {
        // Sentences 8 and 13 follow a heading and 14 follows the line ending with two blanks, so
        // all three begin a line; 18 follows two blanks, and every other sentence follows one
        // blank.
        const int blanks = (n == 8 || n == 13 || n == 14) ? 0 : n == 18 ? 2 : 1;
        QTest::addRow("sentence %d", n) << n << blanks;
    }
}

// Word for word, once, and in its place: at the start of a line or after its blanks on the line
// of the text before it.
void InstrTest::sentencePlacement()
{
    QFETCH(int, number);
    QFETCH(int, blanksBefore);
    static const StoredText t;
    const QByteArray s = sentence(number);
    // Searching joined lets a sentence broken over two lines still match word for word.
    const int at = int(t.joined.indexOf(s));
    QVERIFY2(at >= 0, "not found word for word");
    QCOMPARE(t.joined.count(s), 1);
    // Inside one block.
    QCOMPARE(t.blockOfLine(t.lineAt[at + s.size() - 1]), t.blockOfLine(t.lineAt[at]));
    const int column = t.columnAt[at];
    if (blanksBefore == 0) {
        QCOMPARE(column, 0);
        return;
    }
    // There must be more than blanksBefore bytes before the sentence, so its preceding text lies
    // on the same line.
    QVERIFY2(column > blanksBefore, "begins a line");
    const QByteArray line = t.lines[t.lineAt[at]];
    QCOMPARE(line.mid(column - blanksBefore, blanksBefore), QByteArray(blanksBefore, ' '));
    // The byte before the blanks must be text, so exactly blanksBefore blanks stand there, not
    // more.
    QVERIFY(line.at(column - blanksBefore - 1) != ' ');
}

void InstrTest::opensCentredBesideGameWindow()
{
    Harness h;
    h.startAndHandOver();
    auto &p = h.p();
    // The form is loaded only by the menu item, not at start-up.
    QVERIFY(!p.frmInstr().isLoaded());
    p.Mainfrm().mnuInstruct->trigger();
    QVERIFY(p.frmInstr().isLoaded());
    QVERIFY(p.frmInstr().window()->isVisible());
    QVERIFY(p.Mainfrm().window()->isVisible());
    QCOMPARE(p.frmInstr().loadCount(), 1);
    QCOMPARE(p.frmInstr().window()->windowTitle(), QStringLiteral("Instructions"));
    QCOMPARE(p.frmInstr().client()->size(), QSize(619, 410));
    QVERIFY(!(p.frmInstr().window()->windowFlags() & Qt::FramelessWindowHint));
    // Centred on the harness's fake screen, which fixes the position the test expects.
    QCOMPARE(p.frmInstr().Top(), float((h.screen.height - p.frmInstr().Height()) / 2));
    QCOMPARE(p.frmInstr().Left(), float((h.screen.width - p.frmInstr().Width()) / 2));
    QVERIFY(p.frmInstr().Text1->isReadOnly());
    QCOMPARE(p.frmInstr().Text1->palette().color(QPalette::Text), QColor(0, 0, 255));
    QCOMPARE(p.frmInstr().Text1->palette().color(QPalette::Base), QColor(0, 0, 0));
    QVERIFY(p.frmInstr().Text1->font().bold());
    QCOMPARE(p.frmInstr().Text1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!p.frmInstr().Command1->isDefault());
    QVERIFY(!p.frmInstr().Command1->autoDefault());
}

// One line of the box for each stored line, the apostrophe decoded from Windows-1252.
void InstrTest::showsDecodedTextLineForLine()
{
    Harness h;
    auto &p = openInstructions(h);
    const StoredText stored;
    const QTextDocument *doc = p.frmInstr().Text1->document();
    // The final CR LF leaves an empty last line, as in the stored text.
    QCOMPARE(doc->blockCount(), stored.lines.size() + 1);
    QVERIFY(doc->lastBlock().text().isEmpty());
    for (int i = 0; i < stored.lines.size(); ++i) {
        QString want = QString::fromLatin1(stored.lines[i]);
        // fromLatin1 turns byte 0x92 into U+0092, whereas Windows-1252 maps it to U+2019, the
        // right single quotation mark, so the expected text is adjusted to match.
        want.replace(QChar(0x92), QChar(0x2019));
        QCOMPARE(doc->findBlockByNumber(i).text(), want);
    }
    const QString shown = p.frmInstr().Text1->toPlainText();
    QCOMPARE(shown.count(QChar(0x2019)), 1);
    // The CRs must be consumed as part of the line breaks and not shown as characters.
    QVERIFY(!shown.contains(QChar('\r')));
    QVERIFY(!shown.contains(QChar(0x92)));
}

// The stored line breaks are the ones the reader sees: no line wraps a second time in the box.
void InstrTest::everyLineFitsTheBox()
{
    Harness h;
    auto &p = openInstructions(h);
    QPlainTextEdit *t = p.frmInstr().Text1;
    // Widths depend on the exact font, so the check runs only when that family really resolves.
    if (QFontInfo(t->font()).family() != QStringLiteral("Liberation Sans"))
        QSKIP("Liberation Sans is not installed; widths would not match the screen");
    const QFontMetricsF metrics(t->font());
    // The usable width is the viewport minus the document margin on both sides.
    const qreal room = t->viewport()->width() - 2 * t->document()->documentMargin();
    for (QTextBlock b = t->document()->begin(); b.isValid(); b = b.next()) {
        QString line = b.text();
        // Each broken line ends in a blank, which is dropped before measuring the visible text.
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        QVERIFY2(metrics.horizontalAdvance(line) <= room, qPrintable(line));
    }
}

void InstrTest::keysChangeNothing_data()
{
    QTest::addColumn<Keys>("keys");
    QTest::newRow("typing") << Keys([](QPlainTextEdit *t) { QTest::keyClicks(t, "hello there"); });
    QTest::newRow("Enter") << Keys([](QPlainTextEdit *t) { QTest::keyClick(t, Qt::Key_Return); });
    QTest::newRow("Delete") << Keys([](QPlainTextEdit *t) {
        QTest::keyClick(t, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(t, Qt::Key_Delete);
    });
    QTest::newRow("Backspace at the end") << Keys([](QPlainTextEdit *t) {
        QTest::keyClick(t, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(t, Qt::Key_Backspace);
    });
    // The extra Delete would erase anything the cut had left selected.
    QTest::newRow("select all, cut") << Keys([](QPlainTextEdit *t) {
        QTest::keyClick(t, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(t, Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(t, Qt::Key_Delete);
    });
    QTest::newRow("paste") << Keys([](QPlainTextEdit *t) {
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
        QTest::keyClick(t, Qt::Key_V, Qt::ControlModifier);
        // Shift+Insert is a second paste shortcut, tried after Ctrl+V.
        QTest::keyClick(t, Qt::Key_Insert, Qt::ShiftModifier);
    });
    QTest::newRow("undo") << Keys([](QPlainTextEdit *t) { QTest::keyClick(t, Qt::Key_Z, Qt::ControlModifier); });
}

void InstrTest::keysChangeNothing()
{
    QFETCH(Keys, keys);
    Harness h;
    auto &p = openInstructions(h);
    const QString before = p.frmInstr().Text1->toPlainText();
    // Confirms the box starts out holding the full built-in text, so the later equality proves
    // nothing was changed.
    QCOMPARE(before, velmora::frmInstr::instructionsText());
    keys(p.frmInstr().Text1);
    QCOMPARE(p.frmInstr().Text1->toPlainText(), before);
    QVERIFY(p.frmInstr().isLoaded());
    QVERIFY(p.frmInstr().window()->isVisible());
}

// Our windows are plain widgets, not dialogs: nothing takes Esc as a close.
void InstrTest::escapeLeavesItOpen()
{
    Harness h;
    auto &p = openInstructions(h);
    // Key events go to the active window, so the test waits for it.
    QVERIFY(QTest::qWaitForWindowActive(p.frmInstr().window()));
    QTest::keyClick(p.frmInstr().Text1, Qt::Key_Escape);
    QTest::keyClick(p.frmInstr().window(), Qt::Key_Escape);
    QTest::keyClick(p.frmInstr().Command1, Qt::Key_Escape);
    // Flushing lets a close that was queued for deletion take effect before the window is checked.
    testing::flushDeferredDeletes();
    QVERIFY(p.frmInstr().isLoaded());
    QVERIFY(p.frmInstr().window()->isVisible());
    QCOMPARE(p.frmInstr().loadCount(), 1);
}

void InstrTest::closesAndReopensAnew_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("Close clicked") << 0;
    QTest::newRow("Alt+C") << 1;
    QTest::newRow("title bar close box") << 2;
}

void InstrTest::closesAndReopensAnew()
{
    QFETCH(int, way);
    Harness h;
    auto &p = openInstructions(h);
    // Moved by the user; the next opening must centre it again.
    p.frmInstr().setLeft(300);
    p.frmInstr().setTop(450);
    // A guarded pointer becomes null once the window is deleted, which is how the test tells a
    // destroyed window from a hidden one.
    QPointer<QWidget> first = p.frmInstr().window();
    switch (way) {
    case 0:
        QTest::mouseClick(p.frmInstr().Command1, Qt::LeftButton);
        break;
    case 1:
        // Access keys act in the active window only.
        QVERIFY(QTest::qWaitForWindowActive(first));
        QTest::keyClick(first, Qt::Key_C, Qt::AltModifier);
        // The button shows itself pressed for a moment before it acts, as for a real key.
        QTRY_VERIFY(!p.frmInstr().isLoaded());
        break;
    case 2:
        first->close();
        break;
    }
    QVERIFY(!p.frmInstr().isLoaded());
    QVERIFY(p.Mainfrm().window()->isVisible());
    testing::flushDeferredDeletes();
    // The first window object must be destroyed, not merely hidden, so the reopen builds a new
    // one.
    QVERIFY(first.isNull());
    QCOMPARE(p.frmInstr().terminateCount(), 1);

    p.Mainfrm().mnuInstruct->trigger();
    QCOMPARE(p.frmInstr().loadCount(), 2);
    QVERIFY(p.frmInstr().window()->isVisible());
    QCOMPARE(p.frmInstr().Top(), float((h.screen.height - p.frmInstr().Height()) / 2));
    QCOMPARE(p.frmInstr().Left(), float((h.screen.width - p.frmInstr().Width()) / 2));
    QCOMPARE(p.frmInstr().Text1->toPlainText(), velmora::frmInstr::instructionsText());
    QVERIFY(p.Mainfrm().window()->isVisible());
}

void InstrTest::secondOpenKeepsWindowAndPosition()
{
    Harness h;
    auto &p = openInstructions(h);
    QWidget *first = p.frmInstr().window();
    // A fractional value checks that the position is kept as a float, not rounded.
    p.frmInstr().setLeft(1234.5f);
    p.frmInstr().setTop(987);
    p.Mainfrm().mnuInstruct->trigger();
    QCOMPARE(p.frmInstr().window(), first);
    QCOMPARE(p.frmInstr().loadCount(), 1);
    QCOMPARE(p.frmInstr().Left(), 1234.5f);
    QCOMPARE(p.frmInstr().Top(), 987.0f);
    // Counting top-level widgets by title shows that no second instructions window was created.
    int windows = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        windows += w->windowTitle() == QStringLiteral("Instructions") ? 1 : 0;
    QCOMPARE(windows, 1);
    QVERIFY(p.Mainfrm().window()->isVisible());
}

// The text is longer than the box; its scroll bar reaches the Suggestion Cards block.
void InstrTest::scrollsToLastBlock()
{
    Harness h;
    auto &p = openInstructions(h);
    QPlainTextEdit *t = p.frmInstr().Text1;
    // Lets layout run so the scroll bar's range is set before it is read.
    QCoreApplication::processEvents();
    QScrollBar *bar = t->verticalScrollBar();
    QVERIFY(bar->isVisible());
    QVERIFY(bar->maximum() > 0);
    // The cursor is placed in the block holding "main screen.", the end of sentence 19 in the last
    // block.
    QTextCursor last(t->document()->findBlock(int(t->toPlainText().lastIndexOf(QLatin1String("main screen.")))));
    QVERIFY(last.block().isValid());
    // That block starts out below the visible area, so scrolling is needed to reach it.
    QVERIFY(!t->viewport()->rect().contains(t->cursorRect(last)));
    bar->setValue(bar->maximum());
    QVERIFY(t->viewport()->rect().contains(t->cursorRect(last)));
}

void InstrTest::exitClosesItOnlyIfOpen_data()
{
    QTest::addColumn<bool>("open");
    QTest::newRow("open") << true;
    QTest::newRow("never opened") << false;
}

void InstrTest::exitClosesItOnlyIfOpen()
{
    QFETCH(bool, open);
    Harness h;
    h.startAndHandOver();
    auto &p = h.p();
    if (open)
        p.Mainfrm().mnuInstruct->trigger();
    p.Mainfrm().mnuExit->trigger();
    testing::flushDeferredDeletes();
    QVERIFY(!p.frmInstr().isLoaded());
    QCOMPARE(p.frmInstr().loadCount(), open ? 1 : 0);
    // Exit must end the program whether or not the instructions window was ever loaded.
    QVERIFY(p.registry().ended());
}

void InstrTest::countdownRunsOnWhileOpen()
{
    Harness h;
    h.startAndHandOver();
    auto &p = h.p();
    h.random.script = {0.65}; // card 7 dealt first: the 30-second timer card
    QTest::mouseClick(p.Mainfrm().Command1, Qt::LeftButton);
    QTest::mouseClick(p.Mainfrm().Image1, Qt::LeftButton);
    QVERIFY(p.Mainfrm().Command3->Visible());
    QTest::mouseClick(p.Mainfrm().Command3, Qt::LeftButton);
    p.Mainfrm().mnuInstruct->trigger();
    // 40 seconds passes the 30-second countdown, so exactly one beep and one time.wav are expected
    // while the instructions window stays open.
    h.advance(40000);
    QCOMPARE(h.beep.times.size(), 1);
    QCOMPARE(h.sound.names, QStringList{QStringLiteral("time.wav")});
    QVERIFY(p.frmInstr().window()->isVisible());
    QVERIFY(p.Mainfrm().window()->isVisible());
}

// Supplies main and the application object for this test class.
QTEST_MAIN(InstrTest)
#include "tst_instr.moc"
