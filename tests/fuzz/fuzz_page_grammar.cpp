// Fuzzes the parser of the list page with pages that are made from the input: either typical ones, whose records are
// known from what they were made from, or ones of all that markup can have (nested elements, entities, comments,
// encodings), with faults in some. What has to hold for every page is in page_check.cpp.
#include "choices.h"
#include "fuzz_start.h"
#include "page_check.h"

namespace {

const QStringList NAMES{"P1",        "p2",           "Patch-5.9.1", "TrialPatch", "TrialPatch_7", "trialpatch",
                        "TrialPatc", "\u00e4\u6f22", "\U0001f600",  "&<>\"'",     "a\tb",         "#"};
const QStringList DATES{"12 March 2019", "1", "1  May  2020", "\u00a0x", "<date> & \"time\"", "a\nb", "\u2003\u3042"};
const QStringList ARCHIVES{
    "P1.tar",       "P2.tar.gz", "a b.tar",        "../P3.tar", "http://other.test/P.tar?a=1&b=2",
    "%50%31.tar.Z", "\"'.tar",   "\u00e4.tar.bz2", "/"};
const QStringList TEXTS{"Corrects P1.", "one\n  two\n", " \t\nAbout & about ", "<b>bold</b>", "]]&gt;", "\u00a0", "."};

QByteArray escaped(Choices& choices, const QString& text)
{
    QString markup;
    for (const uint character : text.toUcs4()) {
        const bool isSpecial = QStringLiteral("<>&\"'").contains(QChar(character)) && character < 0x80;
        const bool isSpace = character == '\n' || character == '\t';
        const QString named = QString::fromUcs4(&character, 1).toHtmlEscaped();
        const bool asNumber = (isSpecial && choices.once(2)) || isSpace || choices.once(16);
        const bool plain = !isSpecial || (named.size() == 1 && choices.once(2));
        markup += asNumber ? QStringLiteral("&#%1;").arg(character)
                  : plain  ? QString::fromUcs4(&character, 1)
                           : (named.size() > 1 ? named : QStringLiteral("&#x%1;").arg(character, 0, 16));
    }
    return markup.toUtf8();
}

QByteArray space(Choices& choices)
{
    return choices.one(QList<QByteArray>{"\n", "", " ", "\r\n\t", "<!-- c -->", "<?pi?>"});
}

// A page as they are published, and what has to be read from it.
QByteArray typicalPage(Choices& choices, QStringList& lines)
{
    QByteArray page =
        choices.one(QList<QByteArray>{"<html><body>", "<?xml version='1.0'?>\n<ul>", "<a href='top'><b/>"});
    const QByteArray end = page.startsWith("<html") ? "</body></html>" : page.startsWith("<a") ? "</a>" : "</ul>";
    page +=
        choices.one(QList<QByteArray>{"<!-- new patch -->", "<!-- list of NEW \n  Patches -->", "<!--New Patch-->"});
    const int count = choices.below(8);
    for (int i = 0; i < count; ++i) {
        const QString name = choices.one(NAMES);
        const QString date = choices.one(DATES);
        const QString archive = choices.one(ARCHIVES);
        const QString begin = choices.one(TEXTS);
        const QString description = begin + QStringLiteral("x") + choices.one(TEXTS);
        const QByteArray head = joined({escaped(choices, name), " ", escaped(choices, date)});
        const QByteArray link = "href=\"" + escaped(choices, archive) + '"';
        page += choices.once(2) ? "<li><a " + link + '>' + head + "</a></li>" : "<li " + link + '>' + head + "</li>";
        page += joined({space(choices), "<blockquote>", escaped(choices, description),
                        choices.one(QList<QByteArray>{"", "<br/>dropped", "<p>dropped</p> too"}), "</blockquote>",
                        space(choices)});
        const bool isTrial = name.startsWith(QStringLiteral("TrialPatch"));
        const QString heading = QString(name + ' ' + date).trimmed();
        lines << PageRecord{isTrial ? QStringLiteral("TrialPatch") : name, heading.mid(name.size()), archive,
                            description.trimmed()}
                     .line();
    }
    return page + end;
}

QByteArray attributes(Choices& choices)
{
    QByteArray markup;
    while (choices.once(3) && markup.size() < 400) {
        markup += choices.one(QList<QByteArray>{" href='", " HREF='", " x:href='", " class='", " xmlns='", " xmlns:x='",
                                                " xml:lang='", " href=\n'"});
        markup += choices.one(QList<QByteArray>{"P1.tar'", "'", "a&amp;b'", "&e;'", "u:x'", "&#38;&#x3C;'", "\t\n'",
                                                "a<b'", "&undeclared;'", "\xc3\xa4'"});
    }
    return markup;
}

// A piece of markup with all that can be in it. The fault, if there is one, is what no well-formed page has.
QByteArray node(Choices& choices, int depth)
{
    const QByteArray name = choices.one(QList<QByteArray>{"li", "blockquote", "a", "ul", "p", "LI", "x:li", "li2"});
    switch (choices.below(12)) {
    case 0:
    case 1:
    case 2:
    case 3: {
        QByteArray inner;
        while (depth > 0 && inner.size() < 1000 && !choices.once(4)) {
            inner += node(choices, depth - 1);
        }
        return '<' + name + attributes(choices) + '>' + inner + "</" + name + '>';
    }
    case 4:
        return '<' + name + attributes(choices) + "/>";
    case 5:
        return joined({escaped(choices, choices.one(NAMES)), " ", escaped(choices, choices.one(DATES))});
    case 6:
        return escaped(choices, choices.one(TEXTS));
    case 7:
        return choices.one(QList<QByteArray>{"&amp;", "&#65;", "&e;", "&f;", "&undeclared;", "&#0;", "&#xD800;", "&;"});
    case 8:
        return "<!--" + choices.one(QList<QByteArray>{" new patch ", "x", "NEW\nPATCH", " new  patches ", "-- "}) +
               "-->";
    case 9:
        return "<![CDATA[" + choices.one(QList<QByteArray>{"P1 x", "]]", "<li>", ""}) + "]]>";
    case 10:
        return choices.one(QList<QByteArray>{"<?pi text?>", " ", "\r\n", "\r", "\n", "<?xml version='1.0'?>"});
    default:
        return joined({choices.one(QList<QByteArray>{"<", "&", "</li>", "]]>", "<li", "\x80", "\xf0\x9f",
                                                     QByteArray(1, '\0'), "<!DOCTYPE a>", "<a b>", "<a/ >", "\x1b"}),
                       choices.bytes(8)});
    }
}

QByteArray anyPage(Choices& choices)
{
    QByteArray page = choices.one(QList<QByteArray>{
        "", "<?xml version='1.0' encoding='UTF-8'?>", "<?xml version='1.0' encoding='ISO-8859-1'?>",
        "<?xml version='1.0' encoding='none'?>", "<?xml version='1.1'?>", "\xef\xbb\xbf", "<?xml standalone='yes'?>"});
    page += choices.one(QList<QByteArray>{
        "", "<!DOCTYPE html>", "<!DOCTYPE html PUBLIC '-//W3C//DTD XHTML 1.0 Strict//EN' 'http://host.test/x.dtd'>",
        "<!DOCTYPE a [<!ENTITY e 'P1 x'><!ENTITY f '<li href=\"&e;\">&e;</li>'>]>",
        "<!DOCTYPE a [<!ENTITY e '&f;'><!ENTITY f '&e;'>]>",
        "<!DOCTYPE a [<!ENTITY e '&#38;f;&#38;f;'><!ENTITY f 'f'>]>",
        "<!DOCTYPE a [<!ATTLIST a href CDATA 'default'>]>", "<!DOCTYPE a [<!ENTITY % p SYSTEM 'x'>%p;]>"});
    page += choices.once(4) ? "" : "<ul>";
    page += choices.once(4) ? "" : "<!-- new patch -->";
    while (!choices.atEnd() && page.size() < 20000) {
        page += node(choices, 6);
    }
    page += choices.once(8) ? "" : "</ul>";
    // Long enough that a reader fetches it in several blocks.
    return choices.once(16) ? page.replace("<!-- ", "<!-- " + QByteArray(8190 - choices.below(40), ' ')) : page;
}

} // namespace

int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    startFuzzing<QCoreApplication>(*argc, *argv);
    return 0;
}

int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Choices choices(inputOf(data, size));
    const QString address = choices.one(QStringList{"http://host.test/5.9/", "file:///srv/p%20q/index.html",
                                                    "http://user:secret@host.test/%41/?a=%20#%31"});
    if (choices.once(2)) {
        checkPage(anyPage(choices), address);
    } else {
        QStringList lines;
        const QByteArray page = typicalPage(choices, lines);
        const PageReading reading = readingOf(page, address);
        compare(reading.failure, QString(), "the failure of a typical page");
        compare(reading.lines(), lines, "the records of a typical page");
        checkPage(page, address);
    }
    return 0;
}
