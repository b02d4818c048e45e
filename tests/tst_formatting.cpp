/*
 * Qt test suite that checks the formatting helpers against fixed tables: German size texts with a
 * decimal comma, counted nouns, resource type words, durations, hex padding, local time texts and
 * the twip to pixel conversion. Most checks are data-driven, so each `_data` slot fills named rows
 * and the slot of the same name fetches one row at a time and compares. The time checks take
 * `QDateTime` in the process's local zone as the reference. The moments past the year 9999 or
 * before the year 1 are compared against fixed texts instead.
 */
#include "core/format/formatting.h"
#include "core/format/german_words.h"
#include "core/format/local_time.h"
#include "core/format/twips.h"

#include <QDateTime>

#include <QTest>

#include <limits>

class FormattingTest : public QObject
{
    Q_OBJECT

private slots:
    void formatBytes_data();
    void formatBytes();
    void binarySize_data();
    void binarySize();
    void countText_data();
    void countText();
    void resourceTypeWord_data();
    void resourceTypeWord();
    void formatDauer_data();
    void formatDauer();
    void zeroPadHex_data();
    void zeroPadHex();
    void chooseText();
    void localTimeTexts_data();
    void localTimeTexts();
    void localTimeFollowsTheZoneThroughTheYears();
    void momentsBeyondFourDigitYears_data();
    void momentsBeyondFourDigitYears();
    void twipsAtAScale_data();
    void twipsAtAScale();
    void twipsRectanglesThatTouchStillTouch();
};

// Rows pass a value, the number of decimals and whether trailing zero decimals are kept. The unit
// is the largest power of 1024 not above the value, chosen before rounding.
void FormattingTest::formatBytes_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("fixedDecimals");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << 0.0 << 1 << false << "0 Byte";
    QTest::newRow("largest byte count") << 1023.0 << 1 << false << "1023 Byte";
    QTest::newRow("one KB") << 1024.0 << 1 << false << "1 KB";
    // 1075 / 1024 = 1.0498, which rounds to 1.0 at one decimal; the zero decimal and its comma are
    // then dropped, leaving "1 KB".
    QTest::newRow("rounds down, comma removed") << 1075.0 << 1 << false << "1 KB";
    QTest::newRow("rounds up") << 1076.0 << 1 << false << "1,1 KB";
    // 1280 / 1024 = 1.25 exactly, so the half rounds up to 1,3.
    QTest::newRow("half goes away from zero") << 1280.0 << 1 << false << "1,3 KB";
    QTest::newRow("one and a half KB") << 1536.0 << 1 << false << "1,5 KB";
    QTest::newRow("100000") << 100000.0 << 1 << false << "97,7 KB";
    QTest::newRow("1000000") << 1000000.0 << 1 << false << "976,6 KB";
    // 1048575 is one byte short of 1048576, so KB stays the unit; 1023.999 then rounds to 1024.0
    // and prints as "1024 KB".
    QTest::newRow("unit chosen before rounding") << 1048575.0 << 1 << false << "1024 KB";
    QTest::newRow("one MB") << 1048576.0 << 1 << false << "1 MB";
    QTest::newRow("1536000") << 1536000.0 << 1 << false << "1,5 MB";
    QTest::newRow("5000000") << 5000000.0 << 1 << false << "4,8 MB";
    QTest::newRow("one GB") << 1073741824.0 << 1 << false << "1 GB";
    QTest::newRow("3 GiB file") << 3221225472.0 << 1 << false << "3 GB";
    QTest::newRow("5 GiB file") << 5368709120.0 << 1 << false << "5 GB";
    QTest::newRow("one TB") << 1099511627776.0 << 1 << false << "1 TB";
    // 3 × (2^63 − 1) is about 3 × 2^63, and dividing by 2^40 gives 3 × 2^23 = 25165824. TB is the
    // largest unit, so the number just grows.
    QTest::newRow("three files of 2^63 - 1 bytes")
        << 3.0 * 9223372036854775807.0 << 1 << false << "25165824 TB";
    // 1e25 / 2^40 = 9094947017729.28, which rounds to ,3. The value is far past any 64-bit count
    // but stays a double throughout.
    QTest::newRow("beyond 64 bits of bytes") << 1e25 << 1 << false << "9094947017729,3 TB";
    // With fixed decimals the zero decimal stays, even for plain bytes.
    QTest::newRow("fixed zero") << 0.0 << 1 << true << "0,0 Byte";
    QTest::newRow("fixed KB") << 1024.0 << 1 << true << "1,0 KB";
    QTest::newRow("two decimals") << 1075.0 << 2 << false << "1,05 KB";
    // With no decimals, 1536 / 1024 = 1.5 rounds up to 2.
    QTest::newRow("no decimals rounds half up") << 1536.0 << 0 << false << "2 KB";
}

void FormattingTest::formatBytes()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(bool, fixedDecimals);
    QFETCH(QString, expected);
    QCOMPARE(FormatBytes(value, decimals, fixedDecimals), expected);
}

// The report's sentences: the same powers of 1024 and the same rounding as the window's texts,
// by the units' proper names, and "Byte" only for one.
void FormattingTest::binarySize_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << 0.0 << "0 Bytes";
    QTest::newRow("one byte") << 1.0 << "1 Byte";
    QTest::newRow("two bytes") << 2.0 << "2 Bytes";
    QTest::newRow("largest byte count") << 1023.0 << "1023 Bytes";
    QTest::newRow("one KiB") << 1024.0 << "1 KiB";
    QTest::newRow("half goes away from zero") << 1280.0 << "1,3 KiB";
    QTest::newRow("100000") << 100000.0 << "97,7 KiB";
    QTest::newRow("unit chosen before rounding") << 1048575.0 << "1024 KiB";
    QTest::newRow("one MiB") << 1048576.0 << "1 MiB";
    QTest::newRow("5000000") << 5000000.0 << "4,8 MiB";
    QTest::newRow("one GiB") << 1073741824.0 << "1 GiB";
    QTest::newRow("one TiB") << 1099511627776.0 << "1 TiB";
}

// Both the returning form and the appending form are checked. The appended text must land after
// the existing "x " rather than replace it.
void FormattingTest::binarySize()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(::binarySize(value), expected);
    std::string appended = "x ";
    appendBinarySize(appended, value);
    QCOMPARE(QString::fromStdString(appended), QStringLiteral("x ") + expected);
}

// The noun is stored as int in the row, because that is the column type, and turned back into the
// enum when fetched.
void FormattingTest::countText_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<int>("nounNumber");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no file") << qint64(0) << int(CountedNoun::File) << "0 Dateien";
    QTest::newRow("one file") << qint64(1) << int(CountedNoun::File) << "1 Datei";
    QTest::newRow("two files") << qint64(2) << int(CountedNoun::File) << "2 Dateien";
    QTest::newRow("one folder") << qint64(1) << int(CountedNoun::Folder) << "1 Ordner";
    QTest::newRow("two folders") << qint64(2) << int(CountedNoun::Folder) << "2 Ordner";
    QTest::newRow("no request") << qint64(0) << int(CountedNoun::Request) << "0 Anfragen";
    QTest::newRow("one request") << qint64(1) << int(CountedNoun::Request) << "1 Anfrage";
    QTest::newRow("eleven requests") << qint64(11) << int(CountedNoun::Request) << "11 Anfragen";
    QTest::newRow("one page") << qint64(1) << int(CountedNoun::Page) << "1 Seite";
    QTest::newRow("two pages") << qint64(2) << int(CountedNoun::Page) << "2 Seiten";
    QTest::newRow("one host") << qint64(1) << int(CountedNoun::Host) << "1 Host";
    QTest::newRow("two hosts") << qint64(2) << int(CountedNoun::Host) << "2 Hosts";
    // Only a count of exactly one is singular, so −1 takes the plural like zero.
    QTest::newRow("minus one is plural") << qint64(-1) << int(CountedNoun::File) << "-1 Dateien";
}

void FormattingTest::countText()
{
    QFETCH(qint64, count);
    QFETCH(int, nounNumber);
    const CountedNoun noun = CountedNoun(nounNumber);
    QFETCH(QString, expected);
    QCOMPARE(::countText(count, noun), expected);
    // A limit may have a fraction, and only exactly one is singular.
    QCOMPARE(countNoun(double(count), noun), expected.section(QLatin1Char(' '), 1));
    // 1.5 must give the same plural word that the count 2 gives.
    QCOMPARE(countNoun(1.5, noun), ::countText(2, noun).section(QLatin1Char(' '), 1));
}

// Sentences name a type in German; every key a row or a budget file has is covered, and a key
// that is none (a user's typo in a budget file) stays as written.
void FormattingTest::resourceTypeWord_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("document") << QByteArray("document") << "Dokument";
    QTest::newRow("stylesheet") << QByteArray("stylesheet") << "Stylesheet";
    QTest::newRow("script") << QByteArray("script") << "Skript";
    QTest::newRow("image") << QByteArray("image") << "Bild";
    QTest::newRow("font") << QByteArray("font") << "Schrift";
    QTest::newRow("media") << QByteArray("media") << "Medien";
    QTest::newRow("other") << QByteArray("other") << "Sonstiges";
    QTest::newRow("third-party") << QByteArray("third-party") << "Drittanbieter";
    QTest::newRow("folder") << QByteArray("folder") << "Ordner";
    QTest::newRow("a budget file's total") << QByteArray("total") << "Gesamt";
    // Keys match case-sensitively: "Image" is not "image", so it is returned as written.
    QTest::newRow("keys are exact") << QByteArray("Image") << "Image";
    QTest::newRow("a timing's metric")
        << QByteArray("first-contentful-paint") << "first-contentful-paint";
}

void FormattingTest::resourceTypeWord()
{
    QFETCH(QByteArray, key);
    QFETCH(QString, expected);
    QCOMPARE(::resourceTypeWord(key), expected);
}

// Durations print as hours:minutes:seconds with hours unbounded. Seconds are rounded to whole
// numbers, with halves going to the even neighbour, as the row names show.
void FormattingTest::formatDauer_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << 0.0 << "0:00:00";
    QTest::newRow("59.4") << 59.4 << "0:00:59";
    QTest::newRow("59.5 goes to the even 60") << 59.5 << "0:01:00";
    QTest::newRow("2.5 goes to the even 2") << 2.5 << "0:00:02";
    QTest::newRow("3.5 goes to the even 4") << 3.5 << "0:00:04";
    QTest::newRow("3599.5") << 3599.5 << "1:00:00";
    QTest::newRow("last second of a day") << 86399.0 << "23:59:59";
    QTest::newRow("hours are not limited to a day") << 86400.0 << "24:00:00";
    QTest::newRow("hundred hours") << 360000.0 << "100:00:00";
    // 4294967296 s = 1193046 h × 3600 + 1696 s, and 1696 s = 28 min 16 s.
    QTest::newRow("beyond 32 bits of seconds") << 4294967296.0 << "1193046:28:16";
    // 2^63 - 1 bytes at 157,5 bytes a second, in single precision as a row keeps it.
    QTest::newRow("largest file at the slowest speed")
        << 58561093101944832.0 << "16266970306095:47:12";
    QTest::newRow("beyond 64 bits of seconds")
        << 11712218620388966400.0 << "3253394061219157:20:00";
    // 1e22 / 3600 = 2777777777777777777.78 hours; the 0.78 hour left over is 2800 s, which prints
    // as 46:40.
    QTest::newRow("far beyond 64 bits") << 1e22 << "2777777777777777777:46:40";
}

void FormattingTest::formatDauer()
{
    QFETCH(double, seconds);
    QFETCH(QString, expected);
    QCOMPARE(FormatDauer(seconds), expected);
}

void FormattingTest::zeroPadHex_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");

    // The width is a minimum: shorter numbers are padded with leading zeros, and longer ones are
    // not cut.
    QTest::newRow("zero") << qint64(0) << 8 << "00000000";
    QTest::newRow("255") << qint64(255) << 8 << "000000FF";
    QTest::newRow("100000") << qint64(100000) << 8 << "000186A0";
    QTest::newRow("largest 32-bit length") << qint64(2147483647) << 8 << "7FFFFFFF";
    QTest::newRow("wider than width stays whole") << qint64(255) << 1 << "FF";
    // 5 GiB is 0x140000000, one digit more than the width of 8.
    QTest::newRow("5 GiB needs nine digits") << qint64(5368709120) << 8 << "140000000";
}

void FormattingTest::zeroPadHex()
{
    QFETCH(qint64, value);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(ZeroPadHex(value, width), expected);
}

void FormattingTest::chooseText()
{
    // Only a count of zero picks the third argument; 1 and −1 both return the first text.
    QCOMPARE(ChooseText(QStringLiteral("0"), 0, QStringLiteral("#")), QStringLiteral("#"));
    QCOMPARE(ChooseText(QStringLiteral("0"), 1, QStringLiteral("#")), QStringLiteral("0"));
    QCOMPARE(ChooseText(QStringLiteral("0"), -1, QStringLiteral("#")), QStringLiteral("0"));
}

// Rows carry only a moment in seconds; the expected texts come from `QDateTime` in the slot.
void FormattingTest::localTimeTexts_data()
{
    QTest::addColumn<qint64>("seconds");

    QTest::newRow("the epoch") << qint64(0);
    QTest::newRow("before the epoch") << qint64(-1);
    QTest::newRow("a March afternoon") << qint64(1046869629);
    QTest::newRow("last second of winter time") << qint64(1048985999);
    QTest::newRow("first second of summer time") << qint64(1048986000);
    QTest::newRow("the hour that comes twice in autumn") << qint64(1067131800);
    QTest::newRow("beyond 32 bits") << qint64(2147483648);
    QTest::newRow("the last day of the year 9999") << qint64(253402214399);
}

void FormattingTest::localTimeTexts()
{
    QFETCH(qint64, seconds);
    // The suites run in Europe/Berlin, so summer and winter time both show.
    const QDateTime reference = QDateTime::fromSecsSinceEpoch(seconds);
    const LocalTime time = localTime(seconds);
    // The date text, the 14-digit change key and the ISO text are all read from the same
    // `LocalTime`, so one call must fill every field they use.
    QCOMPARE(dateText(time), reference.toString(u"dd.MM.yyyy hh:mm:ss"));
    QCOMPARE(changeKeyText(time), reference.toString(u"yyyyMMddhhmmss"));
    // Converting to a fixed offset makes Qt write the offset as "+hh:mm" in the ISO text. A plain
    // local `QDateTime` would leave it out.
    QCOMPARE(isoText(time),
             reference.toOffsetFromUtc(reference.offsetFromUtc()).toString(Qt::ISODate));
}

// The step is 3 × 7 × 3607 + 11 = 75758 s, which divides neither 86400 nor 3600. Successive
// moments therefore drift through the times of day.
void FormattingTest::localTimeFollowsTheZoneThroughTheYears()
{
    // Steps that are no divisor of a day or an hour meet every time of day, both clock changes
    // of each year and the days around them, from before the epoch to after 2038; each moment
    // is asked twice, the second time from what the first one learnt of its day.
    for (qint64 seconds = -86400LL * 366 * 3; seconds < 2300000000LL;
         seconds += 3 * 7 * 3607 + 11) {
        for (int round = 0; round < 2; ++round) {
            const QDateTime reference = QDateTime::fromSecsSinceEpoch(seconds);
            const LocalTime time = localTime(seconds);
            // Only the ISO text is compared here, since it carries both the clock time and the
            // zone offset in force.
            if (isoText(time) !=
                reference.toOffsetFromUtc(reference.offsetFromUtc()).toString(Qt::ISODate))
                QFAIL(qPrintable(QString::number(seconds) + ": " + isoText(time)));
        }
    }
}

// Moments outside the four-digit years are clamped to the last second of 9999 or the first second
// of the year 1. Each row gives the expected date text and ISO text.
void FormattingTest::momentsBeyondFourDigitYears_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("iso");
    const QString last = QStringLiteral("31.12.9999 23:59:59");
    const QString first = QStringLiteral("01.01.0001 00:00:00");
    // This moment is still in 9999 in UTC, but it falls in the year 10000 in Berlin, so the local
    // date is held at 9999.
    QTest::newRow("last second of 9999 in UTC, the year 10000 in Berlin")
        << qint64(253402300799) << last << "9999-12-31T23:59:59+01:00";
    QTest::newRow("year 36812") << qint64(1099511627776LL) << last << "9999-12-31T23:59:59+01:00";
    // Beyond what the C library can take apart the zone is unknown too.
    QTest::newRow("2^62 seconds, beyond any calendar")
        << (qint64(1) << 62) << last << "9999-12-31T23:59:59Z";
    QTest::newRow("the largest moment")
        << std::numeric_limits<qint64>::max() << last << "9999-12-31T23:59:59Z";
    QTest::newRow("before the year 1")
        << qint64(-62135800000LL) << first << "0001-01-01T00:00:00+00:53";
    QTest::newRow("-2^62 seconds") << -(qint64(1) << 62) << first << "0001-01-01T00:00:00Z";
    QTest::newRow("the smallest moment")
        << std::numeric_limits<qint64>::min() << first << "0001-01-01T00:00:00Z";
}

void FormattingTest::momentsBeyondFourDigitYears()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, date);
    QFETCH(QString, iso);
    const LocalTime time = localTime(seconds);
    QCOMPARE(dateText(time), date);
    QCOMPARE(isoText(time), iso);
    // A strict reader takes the text, and the sort key orders the moment after or before every
    // moment with a four-digit year, as the order by the moment itself does.
    QVERIFY(QDateTime::fromString(iso, Qt::ISODate).isValid());
    const QString key = changeKeyText(time);
    // The key keeps its 14 digits even when clamped, so string order matches moment order.
    QCOMPARE(key.size(), 14);
    // 253402214399 is the last-day row from `localTimeTexts`, and −62135596800 + 86400 is one day
    // after 0001-01-01 00:00 UTC. A clamped key must sort at or beyond these moments.
    QVERIFY(seconds > 0 ? key >= changeKeyText(localTime(253402214399))
                        : key <= changeKeyText(localTime(-62135596800LL + 86400)));
}

QTEST_APPLESS_MAIN(FormattingTest)
void FormattingTest::twipsAtAScale_data()
{
    // The rows fit 1440 / dpi twips per pixel, for example 15 at 96 dpi and 10 at 144 dpi. Each
    // row also checks a conversion from pixels back to twips and then to pixels again.
    QTest::addColumn<double>("dotsPerInch");
    QTest::addColumn<double>("twips");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("pixelsBack");
    QTest::addColumn<qint64>("twipsBack");

    // 9375 / 15 = 625 pixels, and 625 × 15 gives back 9375 twips.
    QTest::newRow("96 dpi") << 96.0 << 9375.0 << 625 << 625 << qint64(9375);
    // Halves go to the even neighbour, in both directions.
    QTest::newRow("96 dpi, half down") << 96.0 << 7.5 << 0 << 1 << qint64(15);
    // 22.5 / 15 = 1.5, which rounds to 2.
    QTest::newRow("96 dpi, half up") << 96.0 << 22.5 << 2 << 3 << qint64(45);
    // 1440 / 12 = 120 pixels, and 5 pixels × 12 = 60 twips.
    QTest::newRow("120 dpi") << 120.0 << 1440.0 << 120 << 5 << qint64(60);
    // 25 / 10 = 2.5, which rounds to the even 2.
    QTest::newRow("144 dpi, half") << 144.0 << 25.0 << 2 << 7 << qint64(70);
    // A screen without a resolution counts as 96 dpi rather than dividing by zero.
    QTest::newRow("no resolution") << 0.0 << 1500.0 << 100 << 2 << qint64(30);
    // A negative resolution falls back to 96 dpi as well.
    QTest::newRow("negative resolution") << -72.0 << 1500.0 << 100 << 2 << qint64(30);
}

void FormattingTest::twipsAtAScale()
{
    QFETCH(double, dotsPerInch);
    QFETCH(double, twips);
    QFETCH(int, pixels);
    QFETCH(int, pixelsBack);
    QFETCH(qint64, twipsBack);

    const double scale = twipsPerPixelAt(dotsPerInch);
    QCOMPARE(twipsToPixels(twips, scale), pixels);
    QCOMPARE(pixelsToTwips(pixelsBack, scale), twipsBack);
    // Twips made from whole pixels must convert back to exactly the same pixels.
    QCOMPARE(twipsToPixels(double(twipsBack), scale), pixelsBack);
}

void FormattingTest::twipsRectanglesThatTouchStillTouch()
{
    // At 10 twips per pixel, 5 and 15 twips are halves: sizes converted on their own would
    // leave a gap or an overlap between neighbours, edges converted never do.
    const double scale = twipsPerPixelAt(144.0);
    // The left rectangle's edges are 5 and 15 twips, i.e. 0.5 and 1.5 pixels, which round to 0 and
    // 2, giving width 2. Its height of 25 twips is 2.5 pixels, which rounds to 2.
    const QRect left = twipsToPixels(5, 0, 10, 25, scale);
    // The right rectangle's edges are 15 and 25 twips, i.e. 1.5 and 2.5 pixels, which both round
    // to 2, giving width 0, but its left edge still meets the left rectangle's right edge.
    const QRect right = twipsToPixels(15, 0, 10, 25, scale);
    QCOMPARE(left, QRect(0, 0, 2, 2));
    QCOMPARE(left.x() + left.width(), right.x());
    QCOMPARE(right, QRect(2, 0, 0, 2));
}

#include "tst_formatting.moc"
