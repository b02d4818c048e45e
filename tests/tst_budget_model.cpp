// One model for every budget: however a limit is given, an option or a budget file, the same
// figures under the same limit get the same verdict.

#include "core/budget/budget_model.h"
#include "file_tree_support.h"
#include "report/report_budget.h"
#include "report_run_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

// Checks that a limit given as an option and one read from a budget file end in the same
// BudgetLimit and get the same verdict.
class BudgetModelTest : public QObject
{
    Q_OBJECT

private slots:
    void optionsInTheModel_data();
    void optionsInTheModel();
    void limitHoldsUpToItself_data();
    void limitHoldsUpToItself();
    void everyWayOfGivingABudgetJudgesAlike_data();
    void everyWayOfGivingABudgetJudgesAlike();
};

void BudgetModelTest::optionsInTheModel_data()
{
    QTest::addColumn<BudgetKind>("kind");
    QTest::addColumn<BudgetMeasure>("measure");
    QTest::addColumn<BudgetScope>("scope");
    // Each row names the option its kind stands for; optionBudget must map the kind to a measure
    // and scope and always mark the source as Option.
    QTest::newRow("--budget") << BudgetKind::Total << BudgetMeasure::Time << BudgetScope::Total;
    QTest::newRow("--file-budget") << BudgetKind::File << BudgetMeasure::Time << BudgetScope::File;
    QTest::newRow("--size-budget")
        << BudgetKind::TotalSize << BudgetMeasure::TransferBytes << BudgetScope::Total;
    QTest::newRow("--file-size-budget")
        << BudgetKind::FileSize << BudgetMeasure::TransferBytes << BudgetScope::File;
}

void BudgetModelTest::optionsInTheModel()
{
    QFETCH(BudgetKind, kind);
    QFETCH(BudgetMeasure, measure);
    QFETCH(BudgetScope, scope);
    // The figure 1500 must come through unchanged as the limit.
    const BudgetLimit budget = optionBudget(kind, 1500);
    QCOMPARE(budget.measure, measure);
    QCOMPARE(budget.scope, scope);
    QCOMPARE(budget.source, BudgetSource::Option);
    QCOMPARE(budget.limit, 1500.0);
}

void BudgetModelTest::limitHoldsUpToItself_data()
{
    QTest::addColumn<BudgetMeasure>("measure");
    QTest::newRow("time") << BudgetMeasure::Time;
    QTest::newRow("transfer bytes") << BudgetMeasure::TransferBytes;
    QTest::newRow("requests") << BudgetMeasure::Requests;
}

void BudgetModelTest::limitHoldsUpToItself()
{
    QFETCH(BudgetMeasure, measure);
    // For each source the limit holds up to and including itself: 10.0 against 10.0 holds, 10.001
    // is over.
    for (const BudgetSource source : {BudgetSource::Option, BudgetSource::BudgetFile}) {
        const BudgetLimit budget{measure, BudgetScope::Page, source, 10.0};
        QVERIFY(holds(budget, 9.5));
        QVERIFY(holds(budget, 10.0));
        QVERIFY(!holds(budget, 10.001));
    }
}

void BudgetModelTest::everyWayOfGivingABudgetJudgesAlike_data()
{
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QStringList>("compression");
    // With 2 KiB allowed, 2,047 and 2,048 bytes hold and 2,049 is over.
    QTest::addColumn<int>("held"); // 1 held, 0 over, -1 as the figures say
    QTest::newRow("below") << qint64(2047) << QStringList() << 1;
    QTest::newRow("exactly at") << qint64(2048) << QStringList() << 1;
    QTest::newRow("one byte over") << qint64(2049) << QStringList() << 0;
    // With gzip the bytes sent depend on what compression achieves, so this row only asks for the
    // verdict that the measured figure gives.
    QTest::newRow("compressed") << qint64(5000) << QStringList{"--compression", "gzip"} << -1;
}

void BudgetModelTest::everyWayOfGivingABudgetJudgesAlike()
{
    QFETCH(qint64, length);
    QFETCH(QStringList, compression);
    QFETCH(int, held);
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    writeTextFile(temporary.path() + "/site/a.css", variedText(length, 7));
    writeTextFile(temporary.path() + "/budget.json",
                  R"([{"resourceSizes": [{"resourceType": "total", "budget": 2}]}])");
    // Both runs get the same compression arguments and the same site, so they measure the same
    // transfer.
    const QList<QByteArray> site{bytes(temporary.path() + "/site")};

    // The same limit of 2 KiB on what the whole report sends, as an option and in a budget file.
    const RunResult option =
        runWith(compression + QStringList{"--size-budget", "2KiB", "--format", "json"}, site);
    const RunResult file =
        runWith(compression + QStringList{"--budget-file", temporary.path() + "/budget.json",
                                          "--format", "json"},
                site);
    // Takes the one entry of "budgets" in the JSON report; any other count gives an empty object,
    // which fails the measure checks below.
    const auto verdict = [](const RunResult& run) {
        const QJsonArray budgets =
            QJsonDocument::fromJson(run.out).object().value("budgets").toArray();
        return budgets.size() == 1 ? budgets[0].toObject() : QJsonObject();
    };
    const QJsonObject byOption = verdict(option);
    const QJsonObject byFile = verdict(file);
    QCOMPARE(byOption.value("measure").toString(), "transfer-bytes");
    QCOMPARE(byFile.value("measure").toString(), "transfer-bytes");
    QCOMPARE(byOption.value("held").toBool(), byFile.value("held").toBool());
    // The option's verdict names its figure "measured", the file's "measured_bytes"; the two must
    // be equal.
    QCOMPARE(byOption.value("measured").toDouble(), byFile.value("measured_bytes").toDouble());
    // The exit codes must agree as well, not only the verdicts.
    QCOMPARE(option.code, file.code);
    if (held >= 0)
        QCOMPARE(byOption.value("held").toBool(), held == 1);
    else
        QCOMPARE(byOption.value("held").toBool(), byOption.value("measured").toDouble() <= 2048.0);
}

QTEST_GUILESS_MAIN(BudgetModelTest)
#include "tst_budget_model.moc"
