// Budget files as Lighthouse CI reads them: what is accepted and what is refused, the
// robots.txt path patterns, and the verdicts against measured figures.

#include "core/budget/budget_check.h"
#include "core/budget/budget_file.h"
#include "core/budget/path_pattern.h"
#include "file_tree_support.h"

#include <QTemporaryDir>
#include <QTest>

// Each *_data slot fills a table that QTest runs its matching slot on, one row at a time. The
// slots cover the budget parser, the path matcher and the checker against a fixed page.
class BudgetFileTest : public QObject
{
    Q_OBJECT

private slots:
    void parsing_data();
    void parsing();
    void pathPatterns_data();
    void pathPatterns();
    void verdicts_data();
    void verdicts();
    void readsRealFile();
};

void BudgetFileTest::parsing_data()
{
    QTest::addColumn<QByteArray>("json");
    // Rows with a valid document leave the error column empty; the other rows name a part of the
    // message the parser must give.
    QTest::addColumn<QString>("error"); // a part of the message; empty when valid

    // Two budgets: the first has every section, so the test slot can read back a fractional size,
    // a named third-party type, the "total" entry and a timing; the second, an empty object, shows
    // that no key is needed and leaves the path unset.
    QTest::newRow("valid") << QByteArray(R"([
        {"path": "/*.html$", "options": {"firstPartyHostnames": ["*.example.com"]},
         "resourceSizes": [{"resourceType": "script", "budget": 125.5},
                           {"resourceType": "total", "budget": 300}],
         "resourceCounts": [{"resourceType": "third-party", "budget": 10}],
         "timings": [{"metric": "interactive", "budget": 5000}]},
        {}])") << QString();
    QTest::newRow("not a list") << QByteArray(R"({"resourceSizes": []})")
                                << QStringLiteral("keine Liste von Budgets");
    QTest::newRow("not JSON") << QByteArray("[{]") << QStringLiteral("kein gültiges JSON");
    // Unknown keys are refused, and the message names the budget by its index and quotes the key.
    QTest::newRow("unknown key") << QByteArray(R"([{"path": "/", "resourceSize": []}])")
                                 << QStringLiteral(
                                        "budgets[0] hat unbekannte Schlüssel: \"resourceSize\"");
    // Unknown keys are refused inside a single limit too, not only at the level of a budget.
    QTest::newRow("unknown key in a limit")
        << QByteArray(
               R"([{"resourceCounts": [{"resourceType": "font", "budget": 2, "unit": "x"}]}])")
        << QStringLiteral("unbekannte Schlüssel: \"unit\"");
    QTest::newRow("unknown option") << QByteArray(R"([{"options": {"hosts": []}}])")
                                    << QStringLiteral("options hat unbekannte Schlüssel");
    QTest::newRow("bad host name")
        << QByteArray(R"([{"options": {"firstPartyHostnames": ["a.com/x"]}}])")
        << QStringLiteral("kein gültiger Rechnername");
    QTest::newRow("unknown type")
        << QByteArray(R"([{"resourceSizes": [{"resourceType": "scripts", "budget": 1}]}])")
        << QStringLiteral("unbekannter resourceType \"scripts\"");
    // A type may appear once per list; a second entry is refused even with another budget.
    QTest::newRow("duplicate type")
        << QByteArray(R"([{"resourceSizes": [{"resourceType": "image", "budget": 1},
                                             {"resourceType": "image", "budget": 2}]}])")
        << QStringLiteral("budgets[0].resourceSizes nennt den Typ \"image\" zweimal");
    // The budget must be a JSON number; a string that carries a unit is refused and quoted.
    QTest::newRow("a unit in the budget")
        << QByteArray(R"([{"resourceSizes": [{"resourceType": "image", "budget": "100 KB"}]}])")
        << QStringLiteral("ist keine Zahl: \"100 KB\"");
    // A missing budget gets the same "not a number" message as a wrong one.
    QTest::newRow("missing budget")
        << QByteArray(R"([{"resourceCounts": [{"resourceType": "image"}]}])")
        << QStringLiteral("ist keine Zahl");
    QTest::newRow("unknown metric")
        << QByteArray(R"([{"timings": [{"metric": "load", "budget": 1}]}])")
        << QStringLiteral("unbekannte Metrik \"load\"");
    QTest::newRow("duplicate metric")
        << QByteArray(R"([{"timings": [{"metric": "interactive", "budget": 1},
                                       {"metric": "interactive", "budget": 2}]}])")
        << QStringLiteral("nennt die Metrik \"interactive\" zweimal");
    QTest::newRow("limits not a list")
        << QByteArray(R"([{"resourceSizes": {}}])") << QStringLiteral("keine Liste von Objekten");
    // The last four rows are the path pattern rules: a leading "/", at most one "*", "$" only at
    // the end, and a string at all.
    QTest::newRow("path without slash")
        << QByteArray(R"([{"path": "*.html"}])") << QStringLiteral("muss mit \"/\" beginnen");
    QTest::newRow("two stars") << QByteArray(R"([{"path": "/*/*.html"}])")
                               << QStringLiteral("höchstens ein \"*\"");
    QTest::newRow("dollar inside")
        << QByteArray(R"([{"path": "/a$b"}])") << QStringLiteral("nur am Ende");
    QTest::newRow("path not a string")
        << QByteArray(R"([{"path": 1}])") << QStringLiteral("keine Zeichenkette");
}

void BudgetFileTest::parsing()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    // parseBudgets gives either the list or an error text.
    const std::variant<BudgetList, QString> parsed = parseBudgets(json);
    if (error.isEmpty()) {
        // On a valid row an error text fails the test with that text as its message.
        if (const QString* unexpected = std::get_if<QString>(&parsed))
            QFAIL(qPrintable(*unexpected));
        const BudgetList& budgets = std::get<BudgetList>(parsed);
        // These checks fit the "valid" row only, which is the one row with an empty error column.
        QCOMPARE(budgets.size(), std::size_t(2));
        QCOMPARE(budgets[0].resourceSizes[0].budget, 125.5);
        QCOMPARE(budgets[0].resourceCounts[0].resourceType.type, ResourceType::ThirdParty);
        QVERIFY(budgets[0].resourceSizes[1].resourceType.total);
        QCOMPARE(budgets[0].timings[0].metric, QStringLiteral("interactive"));
        QVERIFY(!budgets[1].path);
    } else {
        QVERIFY(std::holds_alternative<QString>(parsed));
        // The expected text need only be contained; on failure the whole message is printed.
        QVERIFY2(std::get<QString>(parsed).contains(error), qPrintable(std::get<QString>(parsed)));
    }
}

void BudgetFileTest::pathPatterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("matches");

    // A pattern without "$" is a prefix of the raw path: "/blog" also matches "/blogger.html", but
    // only at the start, never inside the path.
    QTest::newRow("prefix") << "/blog"
                            << "/blog/post.html" << true;
    QTest::newRow("prefix is not a folder rule") << "/blog"
                                                 << "/blogger.html" << true;
    QTest::newRow("prefix elsewhere") << "/blog"
                                      << "/news/blog.html" << false;
    // A trailing "$" anchors the pattern to the end of the path.
    QTest::newRow("dollar is exact") << "/index.html$"
                                     << "/index.html" << true;
    QTest::newRow("dollar refuses more") << "/index.html$"
                                         << "/index.html.bak" << false;
    QTest::newRow("star in between") << "/*.html"
                                     << "/a/b.html" << true;
    QTest::newRow("star needs the rest") << "/*.html"
                                         << "/a/b.htm" << false;
    QTest::newRow("star before the prefix ends") << "/shop/*"
                                                 << "/shop" << false;
    QTest::newRow("star and dollar") << "/*.html$"
                                     << "/a.html.gz" << false;
    // "/a" matches at the start and "b.html" at the end, with "/x/" covered by the star.
    QTest::newRow("star and dollar at the end") << "/a*b.html$"
                                                << "/a/x/b.html" << true;
    QTest::newRow("root matches all") << "/"
                                      << "/x/y.html" << true;
}

void BudgetFileTest::pathPatterns()
{
    QFETCH(QString, pattern);
    QFETCH(QString, path);
    QFETCH(bool, matches);
    // Every pattern in the table must be valid, so a false result comes from matching and not from
    // a refused pattern.
    QVERIFY(!pathPatternError(pattern));
    QCOMPARE(pathMatches(path, pattern), matches);
}

// Sizes in a budget are KiB: the "within" row's 100 allows 102,400 bytes, which the two scripts
// reach exactly, so a limit holds up to itself.
void BudgetFileTest::verdicts_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("pagePath");
    QTest::addColumn<QStringList>("expected"); // "type measure measured over"

    // The page: a 2,048-byte document, two 51,200-byte scripts, one third-party script.
    QTest::newRow("within") << QByteArray(R"([{"resourceSizes": [{"resourceType": "script",
                                              "budget": 100}]}])")
                            << QStringLiteral("/index.html")
                            << QStringList{QStringLiteral("script size 102400 within")};
    // The page sends 2,048 + 51,200 + 51,200 + 0 = 104,448 bytes, while 101.99 KiB is 104,437.76
    // bytes, so the total is over.
    QTest::newRow("over by one byte")
        << QByteArray(R"([{"resourceSizes": [{"resourceType": "total", "budget": 101.99}]}])")
        << QStringLiteral("/index.html") << QStringList{QStringLiteral("total size 104448 over")};
    // The third-party script is a script as well, so scripts count 3 against 2, while the
    // third-party count is 1 and all four requests make 4; a font budget of 0 is held by no fonts.
    QTest::newRow("counts with the third party")
        << QByteArray(R"([{"resourceCounts": [{"resourceType": "script", "budget": 2},
                                             {"resourceType": "third-party", "budget": 1},
                                             {"resourceType": "total", "budget": 4},
                                             {"resourceType": "font", "budget": 0}]}])")
        << QStringLiteral("/index.html")
        << QStringList{
               QStringLiteral("script count 3 over"), QStringLiteral("third-party count 1 within"),
               QStringLiteral("total count 4 within"), QStringLiteral("font count 0 within")};
    // All three paths match "/blog/post.html", yet only the last matching budget is judged, so
    // neither the total nor the image limit appears.
    QTest::newRow("the last matching budget")
        << QByteArray(R"([{"path": "/", "resourceCounts": [{"resourceType": "total", "budget": 1}]},
                          {"path": "/blog/", "resourceCounts": [{"resourceType": "image", "budget": 1}]},
                          {"path": "/*.html", "resourceCounts": [{"resourceType": "document", "budget": 1}]}])")
        << QStringLiteral("/blog/post.html")
        << QStringList{QStringLiteral("document count 1 within")};
    // No budget's path matches "/index.html", so there are no verdicts and nothing is exceeded.
    QTest::newRow("no budget matches")
        << QByteArray(
               R"([{"path": "/blog/", "resourceCounts": [{"resourceType": "total", "budget": 0}]}])")
        << QStringLiteral("/index.html") << QStringList();
}

void BudgetFileTest::verdicts()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, pagePath);
    QFETCH(QStringList, expected);
    const std::variant<BudgetList, QString> parsed = parseBudgets(json);
    QVERIFY(std::holds_alternative<BudgetList>(parsed));
    // The first field is the page as named in messages, the second the path that patterns are
    // matched against; requests are type, third-party flag and bytes.
    MeasuredPage page{"/site" + pagePath.toUtf8(), pagePath, {}};
    page.requests = {{ResourceType::Document, false, 2048},
                     {ResourceType::Script, false, 51200},
                     {ResourceType::Script, false, 51200},
                     {ResourceType::Script, true, 0}};
    const BudgetOutcome outcome = checkBudgets(std::get<BudgetList>(parsed), {page});
    QStringList found;
    // Each verdict becomes "type measure measured verdict" in the checker's order, the same form
    // as the expected column.
    for (const BudgetVerdict& verdict : outcome.verdicts) {
        found.append(
            QStringLiteral("%1 %2 %3 %4")
                .arg(verdict.resourceType, verdict.budget.measure == BudgetMeasure::TransferBytes
                                               ? QStringLiteral("size")
                                               : QStringLiteral("count"))
                .arg(verdict.measured)
                .arg(verdict.over ? QStringLiteral("over") : QStringLiteral("within")));
    }
    QCOMPARE(found, expected);
    // exceeded() must be true exactly when some expected verdict is "over".
    QCOMPARE(outcome.exceeded(), expected.join(u' ').contains(QLatin1String("over")));
}

// Goes through a real file, its bytes path and the German messages the program shows.
void BudgetFileTest::readsRealFile()
{
    QTemporaryDir temporary;
    // The first budget has no path and two timings; the second, with path "/a", matches "/a.html"
    // and also holds an image budget of 0.
    const QString path = writeTextFile(temporary.filePath(QStringLiteral("budget.json")),
                                       R"([{"timings": [{"metric": "interactive", "budget": 3000},
                         {"metric": "speed-index", "budget": 2000}]},
            {"path": "/a", "timings": [{"metric": "interactive", "budget": 1000}],
             "resourceSizes": [{"resourceType": "image", "budget": 0}]}])");
    const std::variant<BudgetList, QString> read = readBudgetFile(bytes(path));
    QVERIFY(std::holds_alternative<BudgetList>(read));
    // A 1-byte image against a budget of 0 is over; the message shows sizes in KiB with the exact
    // bytes beside them.
    const BudgetOutcome outcome = checkBudgets(
        std::get<BudgetList>(read),
        {MeasuredPage{"/s/a.html", QStringLiteral("/a.html"), {{ResourceType::Image, false, 1}}}});
    QVERIFY(outcome.exceeded());
    QCOMPARE(verdictMessage(outcome.verdicts[0]),
             QStringLiteral("Über dem Budget der Budgetdatei: Seite '/s/a.html', Bild Größe: "
                            "0 KiB (1 Byte), erlaubt 0 KiB"));
    // Both timing metrics are named, speed-index included, although only the second budget, which
    // has no speed-index, matches the page.
    QCOMPARE(uncheckedTimingsMessage(outcome),
             QStringLiteral("Hinweis: Zeitbudgets (interactive, speed-index) lassen sich ohne "
                            "Browser nicht messen und werden nicht geprüft."));

    // A file that does not exist gives an error text instead of a list.
    const std::variant<BudgetList, QString> missing =
        readBudgetFile(bytes(temporary.filePath(QStringLiteral("none.json"))));
    QVERIFY(std::get<QString>(missing).contains(QLatin1String("konnte nicht gelesen werden")));
}

QTEST_GUILESS_MAIN(BudgetFileTest)
#include "tst_budget_file.moc"
