// What could not be taken, read or followed reaches JSON as a kind a machine can tell apart,
// beside the German sentence a person reads; each kind is made here by a real file system.

#include "core/format/problem_text.h"
#include "core/walk/problem.h"
#include "file_tree_support.h"
#include "report_run_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A situation that makes one problem: the options and paths of the run, and the path the problem
// must name (below the temporary folder).
struct Situation
{
    // Put in front of the "--format json" that kinds appends.
    QStringList options;
    // Input paths given to the run; empty where --page names what is read.
    QList<QByteArray> paths;
    // Compared byte for byte with each problem's JSON path. An empty value marks a fixture that
    // situation does not know, and kinds rejects it.
    QByteArray named;
};

// Creates the parent folders first, since mkfifo makes only the last entry. A failed check here is
// recorded but returns only from this helper.
void makeFifo(const QByteArray& path)
{
    QVERIFY(QDir().mkpath(QFileInfo(QFile::decodeName(path)).path()));
    QCOMPARE(::mkfifo(path.constData(), 0644), 0);
}

// Builds the situation for `kind` below `base`.
Situation situation(const QByteArray& fixture, const QByteArray& base)
{
    const QString root = QFile::decodeName(base);
    // Nothing is created: the path handed to the run does not exist.
    if (fixture == "given path missing")
        return {{}, {base + "/fehlt.html"}, base + "/fehlt.html"};
    if (fixture == "question mark") {
        // The file with a question mark in its name does exist, yet the expected kind is
        // invalid-name.
        writeTextFile(root + "/wo?.html", "x");
        return {{}, {base + "/wo?.html"}, base + "/wo?.html"};
    }
    if (fixture == "page missing")
        return {{"--page", root + "/fehlt.html"}, {}, base + "/fehlt.html"};
    if (fixture == "reference missing") {
        // weg.png is never written, so the page's reference points at nothing.
        writeTextFile(root + "/index.html", "<img src=weg.png>");
        return {{"--page", root + "/index.html"}, {}, base + "/weg.png"};
    }
    if (fixture == "fifo stylesheet") {
        writeTextFile(root + "/index.html", "<link rel=stylesheet href=rohr.css>");
        makeFifo(base + "/rohr.css");
        return {{"--page", root + "/index.html"}, {}, base + "/rohr.css"};
    }
    if (fixture == "fifo compressed") {
        // The FIFO sits beside a page in site and is reached by walking site with gzip, not
        // through a link.
        writeTextFile(root + "/site/a.html", "<p>x</p>");
        makeFifo(base + "/site/rohr.css");
        return {{"--compression", "gzip"}, {base + "/site"}, base + "/site/rohr.css"};
    }
    if (fixture == "fifo precompressed") {
        // A page's files take the precompressed sibling a server would send.
        writeTextFile(root + "/index.html", "<link rel=stylesheet href=a.css>");
        writeTextFile(root + "/a.css", "p{}");
        // Only the .gz sibling is a FIFO while a.css is a regular file, so the problem must name
        // the sibling.
        makeFifo(base + "/a.css.gz");
        return {{"--page", root + "/index.html", "--compression", "gzip"}, {}, base + "/a.css.gz"};
    }
    if (fixture == "outside root") {
        // "../" climbs from site to its parent, one level above the --root given below.
        writeTextFile(root + "/site/index.html", "<img src=../draussen.png>");
        writeTextFile(root + "/draussen.png", "x");
        return {{"--page", root + "/site/index.html", "--root", root + "/site"},
                {},
                base + "/draussen.png"};
    }
    if (fixture == "too large") {
        // 5 MiB, which is 5,242,880 bytes of 'x'.
        writeTextFile(root + "/gross.html", QByteArray(5 * 1024 * 1024, 'x'));
        return {{"--page", root + "/gross.html"}, {}, base + "/gross.html"};
    }
    if (fixture == "costly styles") {
        // Each rule matches all 2,000 elements: more matches than any real page needs.
        QByteArray css;
        // 600 rules against 2,000 elements give 1,200,000 matches, because no <i> has any class
        // cN, so every :not holds.
        for (int i = 0; i < 600; ++i)
            css += "*:not(.c" + QByteArray::number(i) + "){background:url(a.png)}";
        writeTextFile(root + "/teuer.html",
                      "<style>" + css + "</style>" + QByteArray("<i></i>").repeated(2000));
        writeTextFile(root + "/a.png", "x");
        return {{"--page", root + "/teuer.html"}, {}, base + "/teuer.html"};
    }
    if (fixture == "root elsewhere") {
        // The stylesheet is linked by a path from the root. --root is docs, while a.css sits in a
        // css folder beside docs. The named value is that link as written, not a path below base.
        writeTextFile(root + "/docs/index.html", "<link rel=stylesheet href=/css/a.css>");
        writeTextFile(root + "/css/a.css", "p{}");
        return {{"--page", root + "/docs/index.html", "--root", root + "/docs"}, {}, "/css/a.css"};
    }
    if (fixture == "unreadable folder") {
        writeTextFile(root + "/site/zu/geheim.html", "x");
        ::chmod((base + "/site/zu").constData(), 0);
        return {{}, {base + "/site"}, base + "/site/zu"};
    }
    // An unknown fixture gets an empty named, which kinds rejects before running anything.
    return {};
}

} // namespace

class ReportProblemsTest : public QObject
{
    Q_OBJECT

private slots:
    void kinds_data();
    void kinds();
    void everyKindHasItsOwnName();
};

void ReportProblemsTest::kinds_data()
{
    // Each row's name equals its fixture, and passesUnprivileged picks a row by that name after
    // "kinds:".
    QTest::addColumn<QByteArray>("fixture");
    QTest::addColumn<QByteArray>("kind");

    QTest::newRow("given path missing")
        << QByteArray("given path missing") << QByteArray("missing");
    QTest::newRow("question mark") << QByteArray("question mark") << QByteArray("invalid-name");
    QTest::newRow("page missing") << QByteArray("page missing") << QByteArray("missing");
    QTest::newRow("reference missing") << QByteArray("reference missing") << QByteArray("missing");
    QTest::newRow("fifo stylesheet")
        << QByteArray("fifo stylesheet") << QByteArray("not-a-regular-file");
    QTest::newRow("fifo compressed")
        << QByteArray("fifo compressed") << QByteArray("not-a-regular-file");
    QTest::newRow("fifo precompressed")
        << QByteArray("fifo precompressed") << QByteArray("not-a-regular-file");
    QTest::newRow("outside root") << QByteArray("outside root") << QByteArray("outside-root");
    QTest::newRow("too large") << QByteArray("too large") << QByteArray("too-large");
    QTest::newRow("root elsewhere") << QByteArray("root elsewhere") << QByteArray("root-elsewhere");
    QTest::newRow("costly styles") << QByteArray("costly styles") << QByteArray("parse-limit");
    QTest::newRow("unreadable folder")
        << QByteArray("unreadable folder") << QByteArray("unreadable");
}

void ReportProblemsTest::kinds()
{
    QFETCH(QByteArray, fixture);
    QFETCH(QByteArray, kind);
    // Root reads every folder: that case runs as an ordinary user.
    if (fixture == "unreadable folder" && ::geteuid() == 0) {
        QByteArray output;
        QVERIFY2(passesUnprivileged(QStringLiteral("kinds:unreadable folder"), output),
                 output.constData());
        return;
    }
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QByteArray base = bytes(temporary.path());
    const Situation given = situation(fixture, base);
    QVERIFY(!given.named.isEmpty());

    const RunResult run = runWith(given.options + QStringList{"--format", "json"}, given.paths);
    // Restored before any check, because a failing check returns at once and would leave the
    // folder locked.
    if (fixture == "unreadable folder")
        ::chmod((base + "/site/zu").constData(), 0755);
    // Every fixture here expects exit code 2.
    QCOMPARE(run.code, 2);
    const QJsonObject document = QJsonDocument::fromJson(run.out).object();
    const QJsonArray sentences = document.value("problems").toArray();
    const QJsonArray details = document.value("problem_details").toArray();
    // problems and problem_details are parallel arrays: index i in one describes the same problem
    // as index i in the other.
    QCOMPARE(details.size(), sentences.size());
    bool found = false;
    for (qsizetype i = 0; i < details.size(); ++i) {
        const QJsonObject detail = details[i].toObject();
        // The sentence of each problem stands beside its kind, and the same on standard error.
        QCOMPARE(detail.value("message").toString(), sentences[i].toString());
        QVERIFY2(run.err.contains(sentences[i].toString().toUtf8()), run.err.constData());
        // Other problems may stand beside the expected one; a single detail matching both the kind
        // and the path is enough.
        if (detail.value("kind").toString().toUtf8() == kind &&
            detail.value("path").toString().toUtf8() == given.named)
            found = true;
    }
    QVERIFY2(found, run.out.constData());
}

void ReportProblemsTest::everyKindHasItsOwnName()
{
    // A kind added without its name would reach JSON as another's.
    std::set<QByteArray> names;
    // Walks each value from 0 up to ProblemKindCount - 1.
    for (int kind = 0; kind < ProblemKindCount; ++kind) {
        const QByteArray name = problemKindName(ProblemKind(kind));
        // "unknown" is rejected, so every kind needs a name of its own in problemKindName.
        QVERIFY2(name != "unknown", qPrintable(QString::number(kind)));
        // insert returns false for a name already taken, so two kinds sharing a name fail here
        // with that name shown.
        QVERIFY2(names.insert(name).second, name.constData());
        // Each kind must also yield a non-empty sentence, tried with the Taking step and the path
        // /x.
        QVERIFY(!problemText(Problem{ProblemKind(kind), ProblemStep::Taking, "/x"}).isEmpty());
    }
}

QTEST_GUILESS_MAIN(ReportProblemsTest)
#include "tst_report_problems.moc"
