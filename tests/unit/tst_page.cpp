// The parser of the list page, on pages made by hand: what counts as the list's start, what makes an entry, and what is
// kept when the markup breaks off.
#include "message_guard.h"
#include "page_reply.h"
#include "tavrin_update_bl.h"
#include "test_main.h"

#include <QTest>

#include <memory>

using Logic = TavrinUpdateBusinessLogic;

namespace {

struct Parsed
{
    QString result;
    QStringList records; // name|date|archive|description
};

Parsed parse(const QByteArray& page)
{
    Logic logic("tavrin_update");
    PageReply reply(page);
    Parsed parsed;
    parsed.result = logic.parsePatchList(&reply);
    while (logic.nextPatch()) {
        const QStringList fields{logic.getPatchName(), logic.getPatchDate(), logic.getTarFileName(),
                                 logic.getPatchDescription()};
        parsed.records << fields.join('|');
    }
    return parsed;
}

QByteArray entry(const QByteArray& heading, const QByteArray& archive, const QByteArray& description)
{
    return "<li><a href=\"" + archive + "\">" + heading + "</a></li>\n<blockquote>" + description + "</blockquote>\n";
}

QByteArray page(const QByteArray& entries)
{
    return "<html><head><title>Patches</title></head><body>\n<ul>\n<!-- new patch list -->\n" + entries +
           "</ul></body></html>\n";
}

} // namespace

class TstPage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void entriesBecomeRecords_data();
    void entriesBecomeRecords();
    void markerIsFound_data();
    void markerIsFound();
    void pageWithoutMarkerIsRefused();
    void pageBrokenBeforeTheMarkerIsRefused_data();
    void pageBrokenBeforeTheMarkerIsRefused();
    void brokenMarkupKeepsWhatWasRead_data();
    void brokenMarkupKeepsWhatWasRead();
    void incompleteEntryEndsTheList_data();
    void incompleteEntryEndsTheList();
    void parserAddsToTheListAsItStands();
    void everyEntryOfALongPageIsRead();
    void addressInMessagesHidesThePassword();

private:
    std::unique_ptr<MessageGuard> guard;
};

void TstPage::init()
{
    guard = std::make_unique<MessageGuard>();
}

void TstPage::cleanup()
{
    const QString complaint = guard->complaint();
    guard.reset();
    QCOMPARE(complaint, QString());
}

void TstPage::entriesBecomeRecords_data()
{
    QTest::addColumn<QByteArray>("entries");
    QTest::addColumn<QStringList>("records");
    const QByteArray plain = entry("P1 12 March 2019", "P1.tar", "First");
    QTest::newRow("none") << QByteArray() << QStringList();
    QTest::newRow("one") << plain << QStringList("P1| 12 March 2019|P1.tar|First");
    QTest::newRow("two, in page order") << entry("P2 b", "2.tar", "Second") + plain
                                        << QStringList{"P2| b|2.tar|Second", "P1| 12 March 2019|P1.tar|First"};
    QTest::newRow("heading without a date") << entry("P1", "P1.tar", "d") << QStringList("P1|P1|P1.tar|d");
    QTest::newRow("two blanks after the name") << entry("P1  x", "P1.tar", "d") << QStringList("P1|  x|P1.tar|d");
    QTest::newRow("tab after the name") << entry("P1\tx y", "P1.tar", "d") << QStringList("P1\tx| y|P1.tar|d");
    QTest::newRow("heading is trimmed") << entry("\n  P1 x \n", "P1.tar", "d") << QStringList("P1| x|P1.tar|d");
    QTest::newRow("description keeps its inner line breaks")
        << entry("P1 x", "P1.tar", "\n one\n  two\n") << QStringList("P1| x|P1.tar|one\n  two");
    QTest::newRow("last text of the list item is the heading")
        << QByteArray("<li>see <a href='a'>P1 x</a></li><blockquote>d</blockquote>") << QStringList("P1| x|a|d");
    QTest::newRow("text after the list item is still its heading")
        << QByteArray("<li><a href='a'>P1 x</a></li>P2 y<blockquote>d</blockquote>") << QStringList("P2| y|a|d");
    QTest::newRow("text after a child of the quote is dropped")
        << QByteArray("<li><a href='a'>P1 x</a></li><blockquote>d<br/>more</blockquote>") << QStringList("P1| x|a|d");
    QTest::newRow("quote that begins with a child")
        << QByteArray("<li><a href='a'>P1 x</a></li><blockquote>\n<p>d</p>more</blockquote>")
        << QStringList("P1| x|a|d");
    QTest::newRow("link after the list item")
        << QByteArray("<li>P1 x</li><a href='a'/><blockquote>d</blockquote>") << QStringList("P1| x|a|d");
    QTest::newRow("link on the quote itself")
        << QByteArray("<li>P1 x</li><blockquote href='a'>d</blockquote>") << QStringList("P1| x|a|d");
    QTest::newRow("link on the list item itself")
        << QByteArray("<li href='a'>P1 x</li><blockquote>d</blockquote>") << QStringList("P1| x|a|d");
    QTest::newRow("links of one entry are joined")
        << QByteArray("<li href='a'><img href='b'/><a href='c'>P1 x</a></li><blockquote>d</blockquote>")
        << QStringList("P1| x|abc|d");
    QTest::newRow("navigation link before the first entry")
        << QByteArray("<a href='top/'>Top</a>") + plain << QStringList("P1| 12 March 2019|top/P1.tar|First");
    QTest::newRow("list item without a quote leaves its link")
        << QByteArray("<li><a href='x'>P0 w</a></li>") + plain << QStringList("P1| 12 March 2019|xP1.tar|First");
    QTest::newRow("link inside a description belongs to the next entry")
        << QByteArray("<li><a href='a'>P1 x</a></li><blockquote>d <a href='n'>note</a></blockquote>") + plain
        << QStringList{"P1| x|a|d", "P1| 12 March 2019|nP1.tar|First"};
    QTest::newRow("other attributes are not links")
        << QByteArray("<li><img src='s' HREF='h'/><a href='a' title='t'>P1 x</a></li><blockquote>d</blockquote>")
        << QStringList("P1| x|a|d");
    QTest::newRow("upper-case elements are no entries")
        << QByteArray("<LI><a href='a'>P1 x</a></LI><BLOCKQUOTE>d</BLOCKQUOTE>") << QStringList();
    QTest::newRow("entities") << entry("P&#49; &lt;x&gt;", "P1.tar?a=b&amp;c", "R&amp;D &quot;q&quot;")
                              << QStringList("P1| <x>|P1.tar?a=b&c|R&D \"q\"");
    QTest::newRow("declared entity") << entry("P1 x", "P1.tar", "say &hello;")
                                     << QStringList("P1| x|P1.tar|say good day");
    QTest::newRow("character data section")
        << entry("P1 x", "P1.tar", "<![CDATA[ a < b && c ]]>") << QStringList("P1| x|P1.tar|a < b && c");
    QTest::newRow("comment cuts the heading: its last piece counts")
        << entry("P1 <!-- c -->P9 y", "P1.tar", "d") << QStringList("P9| y|P1.tar|d");
    QTest::newRow("comment cuts the description: its first piece counts")
        << entry("P1 x", "P1.tar", "first <!-- c -->second") << QStringList("P1| x|P1.tar|first");
    QTest::newRow("comment at the start of a description")
        << entry("P1 x", "P1.tar", "<!-- c --> d") << QStringList("P1| x|P1.tar|d");
    QTest::newRow("second marker changes nothing")
        << plain + "<!-- new patch -->" + plain
        << QStringList{"P1| 12 March 2019|P1.tar|First", "P1| 12 March 2019|P1.tar|First"};
    QTest::newRow("processing instruction") << entry("P1 x", "P1.tar", "<?php x ?>d") << QStringList("P1| x|P1.tar|d");
    QTest::newRow("trial patch") << entry("TrialPatch_3 1 Jan 2020", "t.tar", "d")
                                 << QStringList("TrialPatch| 1 Jan 2020|t.tar|d");
    QTest::newRow("trial patch in other letters")
        << entry("trialpatch_3 x", "t.tar", "d") << QStringList("trialpatch_3| x|t.tar|d");
    QTest::newRow("not ASCII") << entry("Pä é", "ü.tar", "日本") << QStringList(QString::fromUtf8("Pä| é|ü.tar|日本"));
    QTest::newRow("text between the entries")
        << "ignored" + plain + "ignored" << QStringList("P1| 12 March 2019|P1.tar|First");
    QTest::newRow("nested list items") << QByteArray("<li><ul><li><a href='a'>P1 x</a></li></ul></li>"
                                                     "<div><blockquote>d</blockquote></div>")
                                       << QStringList("P1| x|a|d");
}

void TstPage::entriesBecomeRecords()
{
    QFETCH(QByteArray, entries);
    const Parsed parsed = parse("<!DOCTYPE html [<!ENTITY hello 'good day'>]>\n" + page(entries));
    QCOMPARE(parsed.result, QString());
    QTEST(parsed.records, "records");
}

void TstPage::markerIsFound_data()
{
    QTest::addColumn<QByteArray>("marker");
    QTest::newRow("plain") << QByteArray("<!-- new patch -->");
    QTest::newRow("any case, any white space") << QByteArray("<!-- NEW   \n Patch list -->");
    QTest::newRow("inside other words") << QByteArray("<!--renew patches-->");
    QTest::newRow("after other comments") << QByteArray("<!-- old patch --><!-- new patch -->");
}

void TstPage::markerIsFound()
{
    QFETCH(QByteArray, marker);
    const Parsed parsed = parse("<ul><li><a href='early'>Early x</a></li><blockquote>no</blockquote>" + marker +
                                entry("P1 x", "P1.tar", "d") + "</ul>");
    QCOMPARE(parsed.result, QString());
    QCOMPARE(parsed.records, QStringList("P1| x|P1.tar|d"));
}

void TstPage::pageWithoutMarkerIsRefused()
{
    const Parsed parsed = parse("<ul><!-- newpatch -->new patch" + entry("P1 x", "P1.tar", "d") + "</ul>");
    QCOMPARE(parsed.result, QString("Failed to find list of patches in page source at http://host.test/5.9/"));
    QCOMPARE(parsed.records, QStringList());
}

void TstPage::pageBrokenBeforeTheMarkerIsRefused_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty page") << QByteArray() << "Premature end of document.";
    QTest::newRow("plain text") << QByteArray("no markup") << "Start tag expected.";
    QTest::newRow("unclosed element") << QByteArray("<html><body>") << "Premature end of document.";
    QTest::newRow("undeclared entity") << QByteArray("<p>&nbsp;</p>") << "Entity 'nbsp' not declared.";
    QTest::newRow("wrong end tag") << QByteArray("<p></q>") << "Opening and ending tag mismatch.";
}

void TstPage::pageBrokenBeforeTheMarkerIsRefused()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, reason);
    const Parsed parsed = parse(source);
    QCOMPARE(parsed.result,
             "Failed to find list of patches in page source at http://host.test/5.9/:\n" + reason + "\n");
    QCOMPARE(parsed.records, QStringList());
}

void TstPage::brokenMarkupKeepsWhatWasRead_data()
{
    QTest::addColumn<QByteArray>("rest");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing closing tags") << QByteArray() << "Premature end of document.";
    QTest::newRow("broken off in a tag") << QByteArray("<li><a hr") << "Premature end of document.";
    QTest::newRow("broken off in a heading") << QByteArray("<li><a href='x'>P2") << "Premature end of document.";
    QTest::newRow("undeclared entity") << QByteArray("<li>&nbsp;</li></ul>") << "Entity 'nbsp' not declared.";
    QTest::newRow("attribute without quotes")
        << QByteArray("<a href=x>") << "Expected ''' or '\"', but got '[a-zA-Z]'.";
    QTest::newRow("wrong end tag") << QByteArray("<li></ul>") << "Opening and ending tag mismatch.";
    QTest::newRow("content after the end") << QByteArray("</ul><p/>") << "Extra content at end of document.";
}

void TstPage::brokenMarkupKeepsWhatWasRead()
{
    QFETCH(QByteArray, rest);
    QFETCH(QString, reason);
    const Parsed parsed = parse("<ul><!-- new patch -->" + entry("P1 x", "P1.tar", "d") + rest);
    QCOMPARE(parsed.result, reason);
    QCOMPARE(parsed.records, QStringList("P1| x|P1.tar|d"));
}

void TstPage::incompleteEntryEndsTheList_data()
{
    QTest::addColumn<QByteArray>("entries");
    QTest::addColumn<QString>("message");
    QTest::newRow("no heading") << QByteArray("<blockquote>lost</blockquote>")
                                << "Error obtaining patch name for patch  lost";
    QTest::newRow("empty list item") << QByteArray("<li><a href='a'> </a></li><blockquote>lost</blockquote>")
                                     << "Error obtaining patch name for patch  lost";
    QTest::newRow("no link") << QByteArray("<li>P2 y</li><blockquote>lost</blockquote>")
                             << "Error obtaining tar file name for patch P2 y lost";
    QTest::newRow("empty link") << QByteArray("<li><a href=''>P2 y</a></li><blockquote>lost</blockquote>")
                                << "Error obtaining tar file name for patch P2 y lost";
    QTest::newRow("place markers stay as they are")
        << QByteArray("<li>%1 y</li><blockquote>%2</blockquote>") << "Error obtaining tar file name for patch %1 y %2";
}

void TstPage::incompleteEntryEndsTheList()
{
    QFETCH(QByteArray, entries);
    const Parsed parsed = parse(page(entry("P1 x", "P1.tar", "d") + entries + entry("P3 z", "P3.tar", "d")));
    QTEST(parsed.result, "message");
    QCOMPARE(parsed.records, QStringList("P1| x|P1.tar|d"));
}

void TstPage::parserAddsToTheListAsItStands()
{
    Logic logic("tavrin_update");
    logic.addPatchToList("P0", "P0 w", true, "P0.tar", "first");
    PageReply reply(page(entry("P1 x", "P1.tar", "d")));
    QCOMPARE(logic.parsePatchList(&reply), QString());
    QCOMPARE(logic.getPatchCount(), 2);
    QVERIFY(logic.nextPatch());
    QCOMPARE(logic.getPatchName(), QString("P0"));
    QVERIFY(logic.patchIsInstalled());
    QVERIFY(logic.nextPatch());
    QCOMPARE(logic.getPatchName(), QString("P1"));
    QVERIFY(!logic.patchIsInstalled());
    QVERIFY(!logic.nextPatch());
}

void TstPage::everyEntryOfALongPageIsRead()
{
    QByteArray entries;
    QStringList records;
    for (int i = 0; i < 10000; ++i) {
        const QByteArray number = QByteArray::number(i);
        entries += entry("P" + number + " x", number + ".tar", "Description " + number);
        records << QString("P%1| x|%1.tar|Description %1").arg(i);
    }
    const Parsed parsed = parse(page(entries));
    QCOMPARE(parsed.result, QString());
    QCOMPARE(parsed.records, records);
}

void TstPage::addressInMessagesHidesThePassword()
{
    Logic logic("tavrin_update");
    PageReply reply("<p/>", "http://user:secret@host.test/a b%20c/");
    QCOMPARE(logic.parsePatchList(&reply),
             QString("Failed to find list of patches in page source at http://user@host.test/a b c/"));
}

TAVRIN_TEST_MAIN(TstPage)
#include "tst_page.moc"
