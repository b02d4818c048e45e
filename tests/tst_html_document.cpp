// The parsed page: its elements as a browser with scripts on builds them, and selector lists
// matched against them the way a browser matches a stylesheet's rules at load.

#include "core/page/html_depth_guard.h"
#include "core/page/html_document.h"
#include "core/page/html_references.h"

#include <QTest>

namespace {

// html head title noscript body div p p span ul li li li section p a template svg path path
const QByteArray selectorPage =
    "<!doctype html><html><head><title>t</title>"
    "<noscript><link rel=stylesheet href=n.css></noscript></head>"
    "<body><div id=main class='box wide'><p>a</p><p class=note>b</p><span lang=de>c</span>"
    "<ul><li>1<li class=x>2<li>3</ul></div>"
    "<section><p>d</p><a href=x>l</a></section>"
    "<template><p>in a template</p></template>"
    "<svg><path/><path/></svg></body></html>";
// The number of names in the list above. The noscript's link and the template's p are not counted,
// because the parser does not make them elements.
constexpr int selectorPageElements = 20;

// Returns the largest number of elements on any path from an element up to the root, counting the
// element itself. The root alone has depth 1. This walks the parents of every element, so the cost
// grows with elements times depth.
int treeDepth(const HtmlDocument& document)
{
    int deepest = 0;
    for (const HtmlElement& element : document.elements()) {
        int depth = 0;
        // A default HtmlElement tests false, and parent() of the root gives one, which ends the
        // walk.
        for (HtmlElement above = element; above; above = above.parent())
            ++depth;
        deepest = std::max(deepest, depth);
    }
    return deepest;
}

QByteArray repeated(const QByteArray& text, int times)
{
    return text.repeated(times);
}

// Different attributes, so that the parser's rule for three alike does not thin them out.
QByteArray formattingElements(int pairs)
{
    // Example: pairs = 2 gives "<b class=0><i class=0><b class=1><i class=1>", all left open.
    QByteArray page;
    for (int i = 0; i < pairs; ++i)
        page += "<b class=" + QByteArray::number(i) + "><i class=" + QByteArray::number(i) + ">";
    return page;
}

} // namespace

class HtmlDocumentTest : public QObject
{
    Q_OBJECT

private slots:
    void elementsInDocumentOrder();
    void elementAccess();
    void selectorMatches_data();
    void selectorMatches();
    void selectorSpecificity_data();
    void selectorSpecificity();
    void selectorBudget_data();
    void selectorBudget();
    void referenceDetails();
    void firstContent_data();
    void firstContent();
    void hostilePages_data();
    void hostilePages();
    void guardLeavesOrdinaryPages_data();
    void guardLeavesOrdinaryPages();
    void offsetsPastCuts();
};

void HtmlDocumentTest::elementsInDocumentOrder()
{
    // The same page is parsed again in each slot that uses it, so no slot shares a parsed
    // document.
    const HtmlDocument document = HtmlDocument::parse(selectorPage);
    QByteArrayList names;
    for (const HtmlElement& element : document.elements())
        names.append(element.tagName().toByteArray());
    // Scripts on: the noscript holds text; a template's content is not in the document.
    QCOMPARE(names.join(' '), QByteArray("html head title noscript body div p p span ul li li li "
                                         "section p a template svg path path"));
    QCOMPARE(int(document.elements().size()), selectorPageElements);
    for (int i = 0; i < int(document.elements().size()); ++i)
        QCOMPARE(document.elements()[std::size_t(i)].index(), i);
    QCOMPARE(document.body().tagName(), QByteArrayView("body"));
    QCOMPARE(document.root().tagName(), QByteArrayView("html"));
    // A page this small never reaches the nesting limit, so no tag may be left out.
    QCOMPARE(document.cutTags(), 0);
}

void HtmlDocumentTest::elementAccess()
{
    const QByteArray page = "<p>x</p>\n<style media=print>a { b: c }<!-- x --></style>"
                            "<IMG SRC='a.png?x=1&amp;y=2' Alt><svg><a href=s.svg><b>t</b></a></svg>"
                            "<div>own <i>not</i> text</div>";
    const HtmlDocument document = HtmlDocument::parse(page);
    const std::vector<HtmlElement>& elements = document.elements();
    // Returns the first element in document order with that tag name, or a default element, which
    // tests false, if there is none.
    auto find = [&](QByteArrayView name) {
        for (const HtmlElement& element : elements) {
            if (element.tagName() == name)
                return element;
        }
        return HtmlElement();
    };
    const HtmlElement image = find("img");
    QVERIFY(image);
    // The attribute is looked up in lower case although the page writes SRC, and &amp; comes back
    // decoded. value_or("-") tells an absent attribute apart from an empty one.
    QCOMPARE(image.attribute("src").value_or("-"), QByteArrayView("a.png?x=1&y=2"));
    // An attribute with no value, such as Alt, is present with an empty value.
    QCOMPARE(image.attribute("alt").value_or("-"), QByteArrayView(""));
    QVERIFY(!image.attribute("title"));
    // offset() is the byte position where the tag starts in the page as written.
    QCOMPARE(image.offset(), page.indexOf("<IMG"));
    QCOMPARE(image.parent().tagName(), QByteArrayView("body"));
    QCOMPARE(image.previousSibling().tagName(), QByteArrayView("style"));
    QCOMPARE(image.nextSibling().tagName(), QByteArrayView("svg"));
    QVERIFY(!find("html").parent());
    // An element the parser adds, with no tag in the page, has offset -1.
    QCOMPARE(find("head").offset(), -1); // made up by the parser

    const HtmlElement style = find("style");
    // The style's text is raw: the comment markers stay part of its content.
    QCOMPARE(style.ownText(), QByteArray("a { b: c }<!-- x -->"));
    QCOMPARE(style.offset(), page.indexOf("<style"));
    // ownText takes only the div's direct text, "own " and " text", so the two spaces meet and the
    // child i's text is left out.
    QCOMPARE(find("div").ownText(), QByteArray("own  text"));

    // The <a> and <b> inside svg are foreign: the <b> breaks out of it into HTML.
    const HtmlElement svgLink = find("a");
    QCOMPARE(svgLink.nameSpace(), HtmlNamespace::Svg);
    QVERIFY(!svgLink.isHtml("a"));
    QVERIFY(image.isHtml("img"));
    const HtmlElement bold = find("b");
    QCOMPARE(bold.nameSpace(), HtmlNamespace::Html);
    QCOMPARE(bold.parent().tagName(), QByteArrayView("body"));

    std::vector<QByteArray> bodyChildren;
    for (const HtmlElement& child : document.body().children())
        bodyChildren.push_back(child.tagName().toByteArray());
    // The b broke out of the svg, so it sits in body right after the svg, while the svg's a stays
    // inside it.
    QCOMPARE(bodyChildren, (std::vector<QByteArray>{"p", "style", "img", "svg", "b", "div"}));
}

void HtmlDocumentTest::selectorMatches_data()
{
    QTest::addColumn<QByteArray>("selector");
    // The counts below follow the element list of selectorPage, with the template's content and
    // the noscript's link absent.
    QTest::addColumn<int>("expected"); // elements matched; -1 for an invalid list

    // The p elements are the two in the div and the one in the section. The template's p is not
    // counted.
    QTest::newRow("type") << QByteArray("p") << 3;
    QTest::newRow("descendant") << QByteArray("div p") << 2;
    QTest::newRow("descendant across levels") << QByteArray("html div li") << 3;
    QTest::newRow("descendant, none") << QByteArray("section div p") << 0;
    QTest::newRow("child") << QByteArray("div > p") << 2;
    // Every p has a div or a section between it and body.
    QTest::newRow("child, not a grandchild") << QByteArray("body > p") << 0;
    QTest::newRow("next sibling") << QByteArray("p + p") << 1;
    QTest::newRow("later sibling") << QByteArray("p ~ span") << 1;
    QTest::newRow("sibling then descendant") << QByteArray("div + section a") << 1;
    // Minified stylesheets write combinators without spaces, which the engine must read as
    // the same selectors.
    QTest::newRow("child, minified") << QByteArray("div>p") << 2;
    QTest::newRow("next sibling, minified") << QByteArray("p+p") << 1;
    QTest::newRow("later sibling, minified") << QByteArray("p~span") << 1;
    // The li elements are at positions 1 and 3 under an+b = 2n+1, so the "+" must not be read as a
    // combinator.
    QTest::newRow("an+b keeps its plus") << QByteArray("li:nth-child(2n+1)") << 2;
    QTest::newRow("id and class") << QByteArray("#main.wide .note") << 1;
    QTest::newRow("attribute present") << QByteArray("[lang]") << 1;
    QTest::newRow("attribute word") << QByteArray("[class~=box]") << 1;
    QTest::newRow("attribute prefix") << QByteArray("a[href^=x]") << 1;
    // The second and third selectors only repeat elements of the first, and each element is
    // counted once, giving 3.
    QTest::newRow("list, each once") << QByteArray("p, div p, .note") << 3;
    // Every element except the three p elements: 20 - 3 = 17.
    QTest::newRow("not") << QByteArray(":not(p)") << selectorPageElements - 3;
    // Only the third li is neither .x nor a first child.
    QTest::newRow("not with a list") << QByteArray("li:not(.x, :first-child)") << 1;
    QTest::newRow("nth-child") << QByteArray("li:nth-child(2)") << 1;
    QTest::newRow("nth-child odd") << QByteArray("li:nth-child(odd)") << 2;
    // The div's first p and the section's p are each the first child of their parent.
    QTest::newRow("first-child") << QByteArray("p:first-child") << 2;
    QTest::newRow("is") << QByteArray(":is(p, span)") << 4;
    // This matches the section's p and the div's span.
    QTest::newRow("is with complex selectors") << QByteArray(":is(section p, div > span)") << 2;
    QTest::newRow("where") << QByteArray(":where(section) p") << 1;
    QTest::newRow("has child") << QByteArray("section:has(> a)") << 1;
    // The div matches because its ul holds the .x li.
    QTest::newRow("has descendant") << QByteArray("div:has(ul .x)") << 1;
    QTest::newRow("has, none") << QByteArray("body:has(> p)") << 0;
    QTest::newRow("foreign elements") << QByteArray("svg path") << 2;
    QTest::newRow("nothing in noscript") << QByteArray("link") << 0;
    QTest::newRow("nothing in a template") << QByteArray("template p") << 0;
    QTest::newRow("universal") << QByteArray("*") << selectorPageElements;
    // Pseudo-elements belong to the element they decorate.
    QTest::newRow("before") << QByteArray("p::before") << 3;
    QTest::newRow("legacy after") << QByteArray("li:after") << 3;
    // A bare pseudo-element stands for any element under ul, so it matches the three li elements.
    QTest::newRow("bare marker") << QByteArray("ul ::marker") << 3;
    // States only a user brings about match nothing in a page nobody has touched.
    QTest::newRow("hover") << QByteArray("a:hover") << 0;
    QTest::newRow("focus") << QByteArray("a:focus") << 0;
    QTest::newRow("focus-within") << QByteArray("div:focus-within") << 0;
    QTest::newRow("focus-visible") << QByteArray("a:focus-visible") << 0;
    QTest::newRow("active") << QByteArray(":active") << 0;
    QTest::newRow("visited") << QByteArray("a:visited") << 0;
    QTest::newRow("target") << QByteArray(":target") << 0;
    // Every li matches, because none is hovered.
    QTest::newRow("not hover") << QByteArray("li:not(:hover)") << 3;
    QTest::newRow("a state in a list") << QByteArray("a:hover, span") << 1;
    // Invalid lists, dropped as a browser drops their rule.
    QTest::newRow("unclosed attribute") << QByteArray("[") << -1;
    QTest::newRow("trailing comma") << QByteArray("p,") << -1;
    QTest::newRow("unknown pseudo-class") << QByteArray("p:unknown") << -1;
    QTest::newRow("unknown pseudo-element") << QByteArray("p::unknown") << -1;
    QTest::newRow("one bad in a list") << QByteArray("p, :unknown") << -1;
    QTest::newRow("pseudo-element not last") << QByteArray("p::before span") << -1;
    QTest::newRow("unknown function") << QByteArray(":current(p)") << -1;
    QTest::newRow("empty") << QByteArray("") << -1;
}

void HtmlDocumentTest::selectorMatches()
{
    QFETCH(QByteArray, selector);
    QFETCH(int, expected);
    const HtmlDocument document = HtmlDocument::parse(selectorPage);
    const SelectorList list = SelectorList::parse(selector);
    // A list is valid exactly when the row gives a count, and an invalid list must select nothing.
    QCOMPARE(list.isValid(), expected >= 0);
    const std::vector<HtmlElement> found = document.select(list);
    QCOMPARE(int(found.size()), std::max(expected, 0));
    // matchesAny must agree with select, being true exactly when something matches.
    QCOMPARE(document.matchesAny(list), expected > 0);
    // Results must come back in strictly increasing document order, each element once.
    for (std::size_t i = 1; i < found.size(); ++i)
        QVERIFY(found[i - 1].index() < found[i].index());
    for (const HtmlElement& element : found)
        QVERIFY(document.match(element, list));
}

void HtmlDocumentTest::selectorSpecificity_data()
{
    QTest::addColumn<QByteArray>("selector");
    // Each selector in the list adds three numbers in order, so a list of two selectors gives six.
    QTest::addColumn<QList<int>>("expected"); // ids, classes, types of each selector

    QTest::newRow("id class type") << QByteArray("#a .b p") << QList<int>{1, 1, 1};
    QTest::newRow("universal") << QByteArray("*") << QList<int>{0, 0, 0};
    // A state pseudo-class weighs as a class although it never matches in an untouched page.
    QTest::newRow("state") << QByteArray("a:hover") << QList<int>{0, 1, 1};
    QTest::newRow("attribute") << QByteArray("a[href]") << QList<int>{0, 1, 1};
    QTest::newRow("pseudo-element") << QByteArray("p::before") << QList<int>{0, 0, 2};
    QTest::newRow("not weighs its argument") << QByteArray(":not(.x)") << QList<int>{0, 1, 0};
    QTest::newRow("is takes the heaviest") << QByteArray(":is(#a, p)") << QList<int>{1, 0, 0};
    QTest::newRow("where weighs nothing") << QByteArray(":where(#a .b) p") << QList<int>{0, 0, 1};
    QTest::newRow("has weighs its argument") << QByteArray("div:has(> img)") << QList<int>{0, 0, 2};
    // nth-child counts as one class and its "of" argument adds its own class: 1 + 1 = 2 classes,
    // and li gives 1 type.
    QTest::newRow("nth-child of") << QByteArray("li:nth-child(2 of .x)") << QList<int>{0, 2, 1};
    // A list is weighed selector by selector: p gives 0,0,1, and #a gives 1,0,0.
    QTest::newRow("each of a list") << QByteArray("p, #a") << QList<int>{0, 0, 1, 1, 0, 0};
}

void HtmlDocumentTest::selectorSpecificity()
{
    QFETCH(QByteArray, selector);
    QFETCH(QList<int>, expected);
    const SelectorList list = SelectorList::parse(selector);
    QVERIFY(list.isValid());
    QList<int> weights;
    for (int i = 0; i < list.size(); ++i) {
        const Specificity weight = list.specificity(i);
        weights << weight.ids << weight.classes << weight.types;
    }
    QCOMPARE(weights, expected);
}

void HtmlDocumentTest::selectorBudget_data()
{
    // Each row gives the two limits the budget is built from, in the order tests then matches, and
    // whether the search must end with the budget spent.
    QTest::addColumn<QByteArray>("selector");
    QTest::addColumn<qint64>("tests");
    QTest::addColumn<qint64>("matches");
    QTest::addColumn<bool>("spent");

    // The page: 300 nested divs, an article beside them, and a span with a class at the bottom.
    // A tag, id or class no element has rejects a selector before any element is tried.
    QTest::newRow("a class nobody has")
        << QByteArray(".a1 div div div:not(.b)") << 0LL << 0LL << false;
    QTest::newRow("an id nobody has") << QByteArray("#nope div") << 0LL << 0LL << false;
    QTest::newRow("a tag nobody has") << QByteArray("video div") << 0LL << 0LL << false;
    // The case of a class can matter, so only the matcher may turn this one down.
    QTest::newRow("in another case") << QByteArray("DIV SPAN.Deep") << 0LL << 0LL << true;
    // A chain that fails late in every element, and one that searches every element's subtree,
    // end with their budget.
    QTest::newRow("a long chain") << QByteArray("article div div div:not(.b)") << 1000LL
                                  << 1000000LL << true;
    QTest::newRow("a subtree search")
        << QByteArray("div:has(article div div)") << 1000LL << 1000000LL << true;
    // There are 300 div elements but only 5 matches allowed, so the search stops with 5.
    QTest::newRow("many matches") << QByteArray("div") << 1000000LL << 5LL << true;
    // The limits are large enough to finish: only the span matches, and the budget is never spent.
    QTest::newRow("enough for all")
        << QByteArray("div div .deep") << 1000000LL << 1000000LL << false;
}

void HtmlDocumentTest::selectorBudget()
{
    QFETCH(QByteArray, selector);
    QFETCH(qint64, tests);
    QFETCH(qint64, matches);
    QFETCH(bool, spent);
    // The doctype makes this a standards-mode page, where class names keep their case.
    const HtmlDocument document =
        HtmlDocument::parse("<!doctype html><body><article></article>" +
                            QByteArray("<div>").repeated(300) + "<span class=deep>x</span>");
    const SelectorList list = SelectorList::parse(selector);
    QVERIFY(list.isValid());
    // The full answer, found without a budget, to compare against what the budgeted search
    // returns.
    const std::vector<HtmlElement> all = document.select(list);

    SelectorBudget budget{tests, matches};
    const std::vector<HtmlElement> found = document.select(list, &budget);
    QCOMPARE(budget.spent(), spent);
    if (!spent) {
        QCOMPARE(found.size(), all.size());
        return;
    }
    // What was found before the budget ran out is true: the start of the whole answer.
    QVERIFY(found.size() < all.size() || all.empty());
    for (std::size_t i = 0; i < found.size(); ++i)
        QCOMPARE(found[i].index(), all[i].index());
    // A spent budget stays spent: the next list gets nothing.
    QVERIFY(document.select(SelectorList::parse("div"), &budget).empty());
}

void HtmlDocumentTest::firstContent_data()
{
    QTest::addColumn<QByteArray>("page");
    // The first marker in the page gives the expected offset through indexOf, and -1 stands for no
    // content.
    QTest::addColumn<QByteArray>("first"); // where the first content starts; empty for none

    QTest::newRow("text after a script and empty boxes")
        << QByteArray("<html><head><title>Titel</title></head><body><div> <script>go()</script>"
                      "</div><p>Hallo</p></body></html>")
        << QByteArray("<p>");
    QTest::newRow("a picture first")
        << QByteArray("<body><div><img src=a.png></div><p>Text</p>") << QByteArray("<img");
    QTest::newRow("noscript's text is not drawn")
        << QByteArray("<body><noscript><p>ohne Skripte</p></noscript><h1>Titel</h1>")
        << QByteArray("<h1>");
    QTest::newRow("nothing to draw")
        << QByteArray("<body><script>document.write('x')</script><style>p{}</style>")
        << QByteArray();
}

void HtmlDocumentTest::firstContent()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, first);
    const HtmlDocument document = HtmlDocument::parse(page);
    // A default ScreenModel is enough for these pages.
    const HtmlReferences found = htmlReferences(document, ScreenModel{});
    QCOMPARE(found.firstContent, first.isEmpty() ? -1 : page.indexOf(first));
}

void HtmlDocumentTest::referenceDetails()
{
    const QByteArray page =
        "<!doctype html><html><head>"
        "<link rel=stylesheet href=print.css media=print>"
        "<noscript><link rel=stylesheet href=noscript.css></noscript>"
        "<link rel=preload href=f.woff2 as=FONT fetchpriority=High>"
        "<link rel=modulepreload href=m.js>"
        "<script type=importmap>{\"imports\": {\"a\": \"./a.js\"}}</script>"
        "<script src=a.js async></script><script src=d.js defer></script>"
        "<script type=module src=mod.js></script>"
        "<script type=module>import './inline.js';</script>"
        "<script nomodule src=legacy.js></script>"
        "<style media='(min-width: 40em)'>p { color: red }</style>"
        "</head><body><img src=lazy.png loading=lazy><iframe src=f.html loading=lazy></iframe>"
        "<img src=eager.png></body></html>";
    const HtmlDocument document = HtmlDocument::parse(page);
    const HtmlReferences found = htmlReferences(document, ScreenModel{});

    QByteArrayList texts;
    for (const HtmlReference& reference : found.references)
        texts.append(reference.text);
    // The order follows the document. Missing from it: noscript.css (scripts on), the import map
    // and the inline module (which are reported separately), and legacy.js (nomodule).
    QCOMPARE(texts.join(' '), QByteArray("print.css f.woff2 m.js a.js d.js mod.js "
                                         "p { color: red } lazy.png f.html eager.png"));
    const auto& references = found.references;
    for (const HtmlReference& reference : references) {
        QVERIFY(reference.element);
        // Each reference's offset is its element's tag start, and inHead is true exactly when that
        // tag comes before "<body".
        QCOMPARE(reference.offset, reference.element.offset());
        QCOMPARE(reference.inHead, page.indexOf("<body") > reference.offset);
    }
    QCOMPARE(references[0].media, QByteArray("print"));
    QCOMPARE(references[0].offset, page.indexOf("<link rel=stylesheet href=print.css"));
    QCOMPARE(references[1].preload, PreloadHint::Preload);
    // The as and fetchpriority values come back in lower case whatever case the page used.
    QCOMPARE(references[1].preloadAs, QByteArray("font"));
    QCOMPARE(references[1].fetchPriority, QByteArray("high"));
    QCOMPARE(references[2].preload, PreloadHint::ModulePreload);
    // A modulepreload with no "as" is given "script" and counts as a module.
    QCOMPARE(references[2].preloadAs, QByteArray("script"));
    QVERIFY(references[2].isModule);
    QVERIFY(references[3].async && !references[3].defer);
    QVERIFY(!references[4].async && references[4].defer);
    // A module script counts as deferred even though it has no defer attribute.
    QVERIFY(references[5].isModule && references[5].defer);
    // The inline style's reference text is the CSS itself, with the style's media query kept.
    QCOMPARE(references[6].role, ReferenceRole::InlineCss);
    QCOMPARE(references[6].media, QByteArray("(min-width: 40em)"));
    QVERIFY(references[7].lazy && !references[7].inHead);
    QVERIFY(references[8].lazy);
    // The iframe is lazy like the image, but its role is Document.
    QCOMPARE(references[8].role, ReferenceRole::Document);
    QVERIFY(!references[9].lazy);

    QCOMPARE(found.inlineModules.size(), std::size_t(1));
    QCOMPARE(found.inlineModules[0].text, QByteArray("import './inline.js';"));
    QCOMPARE(found.inlineModules[0].offset, page.indexOf("<script type=module>"));
    QVERIFY(found.importMap);
    QCOMPARE(found.importMap->text, QByteArray("{\"imports\": {\"a\": \"./a.js\"}}"));
}

void HtmlDocumentTest::hostilePages_data()
{
    QTest::addColumn<QByteArray>("page"); // followed by the image that must be found
    // Rows with cut false are large pages that the guard must still leave whole. Rows with true
    // nest deep enough that tags must be left out.
    QTest::addColumn<bool>("cut");        // whether the guard must leave tags out

    QTest::newRow("style in math, then 300,000 q")
        << "<math><style>" + repeated("<q>", 300000) << true;
    QTest::newRow("100,000 empty comments") << repeated("<!---->", 100000) << false;
    QTest::newRow("style in svg, then 200,000 div")
        << "<svg><style>" + repeated("<div>", 200000) << true;
    QTest::newRow("title in svg, then 200,000 div")
        << "<svg><title>" + repeated("<div>", 200000) << true;
    QTest::newRow("picture of 10,000 sources and 10,000 images")
        << "<picture>" + repeated("<source srcset=s.png media='(max-width: 1px)'>", 10000) +
               repeated("<img src=i.png>", 10000) + "</picture>"
        << false;
    QTest::newRow("2,000 formatting pairs, then 10,000 div")
        << formattingElements(2000) + repeated("<div>", 10000) << true;
    QTest::newRow("formatting reopened in 2,000 paragraphs")
        << repeated("<p>" + formattingElements(40) + "</p>", 2000) << true;
    QTest::newRow("100,000 self-closing paths in svg")
        << "<svg>" + repeated("<path d='M0 0'/>", 100000) + "</svg>" << false;
    QTest::newRow("svg 510 deep") << "<svg>" + repeated("<g>", 500) + "<path/></svg>" << false;
    QTest::newRow("200,000 unclosed divs") << repeated("<div>", 200000) << true;
    QTest::newRow("100,000 nested tables") << repeated("<table><tr><td>", 100000) << true;
}

void HtmlDocumentTest::hostilePages()
{
    QFETCH(QByteArray, page);
    QFETCH(bool, cut);
    // The image is added after the hostile part, so finding it at its true offset proves the rest
    // of the page was still parsed.
    page = "<!DOCTYPE html><body>" + page + "<img src=found.png>";
    const HtmlDocument document = HtmlDocument::parse(page);
    const HtmlReferences found = htmlReferences(document, ScreenModel{});
    QVERIFY(!found.references.empty());
    QCOMPARE(found.references.back().text, QByteArray("found.png"));
    QCOMPARE(found.references.back().offset, page.lastIndexOf("<img"));
    QCOMPARE(document.cutTags() > 0, cut);
    // html, body and what the parser adds around a table beyond the elements the guard counts.
    QVERIFY2(treeDepth(document) <= HtmlNestingLimit + 8,
             QByteArray::number(treeDepth(document)).constData());
}

void HtmlDocumentTest::guardLeavesOrdinaryPages_data()
{
    QTest::addColumn<QByteArray>("page");

    QTest::newRow("500 nested divs") << repeated("<div>", 500) + "<img src=a.png>";
    QTest::newRow("an inline svg of paths")
        << "<p>" + repeated("<svg><g>" + repeated("<path d='M0 0'/>", 300) + "</g></svg>", 4) +
               "<img src=a.png>";
    QTest::newRow("foreign content, broken out of")
        << repeated("<svg><g><div><math><mi><b>x</b></mi></math></div>", 200) + "<img src=b.png>";
    QTest::newRow("paragraphs, lists and tables")
        << repeated("<p>a<ul><li>b<li>c</ul><table><tr><td>d<td>e</table>", 2000);
    QTest::newRow("500 bold, as in a sloppy page")
        << repeated("<b>", 60) + "<img src=a.png>" + repeated("<p>x<b>y</b>", 500);
    QTest::newRow("raw text with tags in it")
        << "<noscript>" + repeated("<div>", 1000) + "</noscript><textarea>" +
               repeated("<div>", 1000) + "</textarea><script>" + repeated("<div>", 1000) +
               "</script><img src=a.png>";
}

void HtmlDocumentTest::guardLeavesOrdinaryPages()
{
    QFETCH(QByteArray, page);
    // guardNesting must return the page unchanged, with no cut tags and no offset shifts, when
    // nothing nests too deep.
    const GuardedHtml guarded = guardNesting(page);
    QCOMPARE(guarded.cutTags, 0);
    QVERIFY(guarded.html == page);
    QVERIFY(guarded.shifts.empty());
    // The parser's own tree stays under the limit too, so the guard did not count too little.
    const HtmlDocument document = HtmlDocument::parse(page);
    QVERIFY(treeDepth(document) <= HtmlNestingLimit);
    QCOMPARE(document.cutTags(), 0);
}

void HtmlDocumentTest::offsetsPastCuts()
{
    // Left-out tags do not move what follows: offsets are those of the page as written.
    const QByteArray page = repeated("<div class=x>", 700) + "<b style='background:url(s.png)'>" +
                            repeated("</div>", 100) + "<img src=a.png>" + repeated("<span>", 300) +
                            "<img src=p.png>";
    const HtmlDocument document = HtmlDocument::parse(page);
    // At least 188 tags must have been left out.
    QVERIFY(document.cutTags() >= 188);
    const HtmlReferences found = htmlReferences(document, ScreenModel{});
    QByteArrayList texts;
    for (const HtmlReference& reference : found.references)
        texts.append(reference.text);
    // The b's inline style comes first, as its url() text, then the two images in page order.
    QCOMPARE(texts.join(' '), QByteArray("background:url(s.png) a.png p.png"));
    QCOMPARE(found.references[1].offset, page.indexOf("<img"));
    QCOMPARE(found.references[2].offset, page.indexOf("<img src=p.png"));
    // The first reference lies among the cut region's survivors and keeps its offset in the page
    // as written.
    QCOMPARE(found.references[0].offset, page.indexOf("<b style"));
}

QTEST_GUILESS_MAIN(HtmlDocumentTest)
#include "tst_html_document.moc"
