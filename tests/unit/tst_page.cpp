// The parser of the list page, on hand-written pages: where the list starts, what an entry consists of, and what is
// kept when the markup is incomplete.
#include "page_reply.h"
#include "patch_source.h"
#include "tavrin_update_bl.h"
#include "test.h"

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
    return PatchPage().markup(QString::fromUtf8(entries)).html();
}

} // namespace

class TstPage : public Test
{
    Q_OBJECT

private slots:
    void entriesBecomeRecords_data()
    {
        const Rows<QByteArray, QStringList> row("entries", "records");
        const QByteArray plain = entry("P1 12 March 2019", "P1.tar", "First");
        const QString plainRecord = "P1| 12 March 2019|P1.tar|First";
        const QByteArray item = "<li><a href='a'>P1 x</a></li>";
        const QByteArray quote = "<blockquote>d</blockquote>";
        const auto described = [](const QByteArray& description) {
            return entry("P1 x", "P1.tar", description);
        };
        row("none", {}, {});
        row("one", plain, {plainRecord});
        row("two, in page order", entry("P2 b", "2.tar", "Second") + plain, {"P2| b|2.tar|Second", plainRecord});
        row("heading without a date", entry("P1", "P1.tar", "d"), {"P1|P1|P1.tar|d"});
        row("two spaces after the name", entry("P1  x", "P1.tar", "d"), {"P1|  x|P1.tar|d"});
        row("tab after the name", entry("P1\tx y", "P1.tar", "d"), {"P1\tx| y|P1.tar|d"});
        row("heading is trimmed", entry("\n  P1 x \n", "P1.tar", "d"), {"P1| x|P1.tar|d"});
        row("description keeps its inner line breaks", described("\n one\n  two\n"), {"P1| x|P1.tar|one\n  two"});
        row("last text of the list item is the heading", "<li>see <a href='a'>P1 x</a></li>" + quote, {"P1| x|a|d"});
        row("text after the list item is still its heading", item + "P2 y" + quote, {"P2| y|a|d"});
        row("text after a child of the quote is dropped", item + "<blockquote>d<br/>more</blockquote>", {"P1| x|a|d"});
        row("quote that begins with a child", item + "<blockquote>\n<p>d</p>more</blockquote>", {"P1| x|a|d"});
        row("link after the list item", "<li>P1 x</li><a href='a'/>" + quote, {"P1| x|a|d"});
        row("link on the quote itself", "<li>P1 x</li><blockquote href='a'>d</blockquote>", {"P1| x|a|d"});
        row("link on the list item itself", "<li href='a'>P1 x</li>" + quote, {"P1| x|a|d"});
        row("links of one entry are joined", "<li href='a'><img href='b'/><a href='c'>P1 x</a></li>" + quote,
            {"P1| x|abc|d"});
        row("navigation link before the first entry", QByteArray("<a href='top/'>Top</a>") + plain,
            {"P1| 12 March 2019|top/P1.tar|First"});
        row("link of a list item without a quote is kept", QByteArray("<li><a href='x'>P0 w</a></li>") + plain,
            {"P1| 12 March 2019|xP1.tar|First"});
        row("link inside a description belongs to the next entry",
            item + "<blockquote>d <a href='n'>note</a></blockquote>" + plain,
            {"P1| x|a|d", "P1| 12 March 2019|nP1.tar|First"});
        row("other attributes are not links", "<li><img src='s' HREF='h'/><a href='a' title='t'>P1 x</a></li>" + quote,
            {"P1| x|a|d"});
        row("upper-case elements are ignored", "<LI><a href='a'>P1 x</a></LI><BLOCKQUOTE>d</BLOCKQUOTE>", {});
        row("entities", entry("P&#49; &lt;x&gt;", "P1.tar?a=b&amp;c", "R&amp;D &quot;q&quot;"),
            {"P1| <x>|P1.tar?a=b&c|R&D \"q\""});
        row("declared entity", described("say &hello;"), {"P1| x|P1.tar|say good day"});
        row("character data section", described("<![CDATA[ a < b && c ]]>"), {"P1| x|P1.tar|a < b && c"});
        row("comment splits the heading: its last piece counts", entry("P1 <!-- c -->P9 y", "P1.tar", "d"),
            {"P9| y|P1.tar|d"});
        row("comment splits the description: its first piece counts", described("first <!-- c -->second"),
            {"P1| x|P1.tar|first"});
        row("comment at the start of a description", described("<!-- c --> d"), {"P1| x|P1.tar|d"});
        row("second marker changes nothing", plain + "<!-- new patch -->" + plain, {plainRecord, plainRecord});
        row("processing instruction", described("<?php x ?>d"), {"P1| x|P1.tar|d"});
        row("trial patch", entry("TrialPatch_3 1 Jan 2020", "t.tar", "d"), {"TrialPatch| 1 Jan 2020|t.tar|d"});
        row("trial patch in other letter case", entry("trialpatch_3 x", "t.tar", "d"), {"trialpatch_3| x|t.tar|d"});
        row("not ASCII", entry("Pä é", "ü.tar", "日本"), QStringList(QString::fromUtf8("Pä| é|ü.tar|日本")));
        row("text between the entries", "ignored" + plain + "ignored", {plainRecord});
        row("nested list items",
            "<li><ul><li><a href='a'>P1 x</a></li></ul></li>"
            "<div><blockquote>d</blockquote></div>",
            {"P1| x|a|d"});
    }

    void entriesBecomeRecords()
    {
        QFETCH(QByteArray, entries);
        const Parsed parsed = parse("<!DOCTYPE html [<!ENTITY hello 'good day'>]>\n" + page(entries));
        QCOMPARE(parsed.result, QString());
        QTEST(parsed.records, "records");
    }

    void markerIsFound_data()
    {
        const Rows<QByteArray> row("marker");
        row("plain", "<!-- new patch -->");
        row("any case, any white space", "<!-- NEW   \n Patch list -->");
        row("inside other words", "<!--renew patches-->");
        row("after other comments", "<!-- old patch --><!-- new patch -->");
    }

    void markerIsFound()
    {
        QFETCH(QByteArray, marker);
        const Parsed parsed = parse("<ul><li><a href='early'>Early x</a></li><blockquote>no</blockquote>" + marker +
                                    entry("P1 x", "P1.tar", "d") + "</ul>");
        QCOMPARE(parsed.result, QString());
        QCOMPARE(parsed.records, QStringList("P1| x|P1.tar|d"));
    }

    void pageWithoutAListIsRefused_data()
    {
        const Rows<QByteArray, QString> row("source", "reason");
        row("no marker", "<ul><!-- newpatch -->new patch" + entry("P1 x", "P1.tar", "d") + "</ul>", {});
        row("empty page", {}, ":\nPremature end of document.\n");
        row("plain text", "no markup", ":\nStart tag expected.\n");
        row("unclosed element", "<html><body>", ":\nPremature end of document.\n");
        row("undeclared entity", "<p>&nbsp;</p>", ":\nEntity 'nbsp' not declared.\n");
        row("wrong end tag", "<p></q>", ":\nOpening and ending tag mismatch.\n");
    }

    void pageWithoutAListIsRefused()
    {
        QFETCH(QByteArray, source);
        QFETCH(QString, reason);
        const Parsed parsed = parse(source);
        QCOMPARE(parsed.result, "Failed to find list of patches in page source at http://host.test/5.9/" + reason);
        QCOMPARE(parsed.records, QStringList());
    }

    void earlierEntriesAreKeptAfterAFault_data()
    {
        const Rows<QByteArray, QString> row("rest", "message");
        row("missing closing tags", {}, "Premature end of document.");
        row("end within a tag", "<li><a hr", "Premature end of document.");
        row("end within a heading", "<li><a href='x'>P2", "Premature end of document.");
        row("undeclared entity", "<li>&nbsp;</li></ul>", "Entity 'nbsp' not declared.");
        row("attribute without quotes", "<a href=x>", "Expected ''' or '\"', but got '[a-zA-Z]'.");
        row("wrong end tag", "<li></ul>", "Opening and ending tag mismatch.");
        row("content after the end", "</ul><p/>", "Extra content at end of document.");

        const QByteArray next = entry("P3 z", "P3.tar", "d") + "</ul>";
        const QByteArray lost = "<blockquote>lost</blockquote>" + next;
        row("no heading", lost, "Error obtaining patch name for patch  lost");
        row("empty list item", "<li><a href='a'> </a></li>" + lost, "Error obtaining patch name for patch  lost");
        row("no link", "<li>P2 y</li>" + lost, "Error obtaining tar file name for patch P2 y lost");
        row("empty link", "<li><a href=''>P2 y</a></li>" + lost, "Error obtaining tar file name for patch P2 y lost");
        row("place markers are not replaced", "<li>%1 y</li><blockquote>%2</blockquote>" + next,
            "Error obtaining tar file name for patch %1 y %2");
    }

    void earlierEntriesAreKeptAfterAFault()
    {
        QFETCH(QByteArray, rest);
        const Parsed parsed = parse("<ul><!-- new patch -->" + entry("P1 x", "P1.tar", "d") + rest);
        QTEST(parsed.result, "message");
        QCOMPARE(parsed.records, QStringList("P1| x|P1.tar|d"));
    }

    void parserAddsToTheList()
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

    void everyEntryOfALongPageIsRead()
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

    void linksByDefaultHaveALimit_data()
    {
        const Rows<QByteArray, QString> row("links", "result");
        const QByteArray upToTheLimit = QByteArray("<b/>").repeated(1 << 12);
        row("at the limit", upToTheLimit, {});
        row("one character more", upToTheLimit + "<i/>", "The links that elements have by default are too long.");
    }

    void linksByDefaultHaveALimit()
    {
        QFETCH(QByteArray, links);
        QFETCH(QString, result);
        const QByteArray link(1 << 12, 'x'); // so often it adds up to 16 million characters
        const QByteArray type = "<!DOCTYPE html [<!ATTLIST b href CDATA '" + link + "'><!ATTLIST i href CDATA 'x'>]>";
        const QByteArray start = type + "<html><!-- new patch -->";
        QCOMPARE(parse(start + links + "</html>").result, result);
    }

    void addressInMessagesHidesThePassword()
    {
        Logic logic("tavrin_update");
        PageReply reply("<p/>", "http://user:secret@host.test/a b%20c/");
        QCOMPARE(logic.parsePatchList(&reply),
                 QString("Failed to find list of patches in page source at http://user@host.test/a b c/"));
    }
};

TAVRIN_TEST_MAIN(TstPage)
#include "tst_page.moc"
