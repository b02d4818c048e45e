/*
 * Builds the German sentence shown for each Problem. problemText first chooses by the step the
 * problem arose in, and the taking, crawling and reading helpers then choose by its kind. For any
 * kind they do not name, they fall back to a general sentence. Every quoted name passes through
 * shown(), which escapes all controls. problemTexts maps a list of problems in order.
 */
#include "core/format/problem_text.h"

#include "core/format/name_escape.h"
#include "core/walk/intake_rules.h"

namespace {

QString shown(const QByteArray& name)
{
    // ControlEscape::All escapes tabs and line breaks as well, so a name cannot break the sentence
    // over lines.
    return escapeName(name, ControlEscape::All);
}

QString limitText(qint64 limit)
{
    // A limit that is a whole number of MiB is shown in MiB: 10485760 becomes "10 MiB", while
    // 10485761 stays "10485761 Bytes".
    return limit % (1024 * 1024) == 0 ? QStringLiteral("%1 MiB").arg(limit / (1024 * 1024))
                                      : QStringLiteral("%1 Bytes").arg(limit);
}

QString takingText(const Problem& problem)
{
    // Invalid names and missing paths take their sentences from invalidCharactersMessage and
    // missingPathMessage; every other kind is a failed read, worded for a folder or for a file.
    switch (problem.kind) {
    case ProblemKind::InvalidName:
        return invalidCharactersMessage(shown(problem.path));
    case ProblemKind::Missing:
        return missingPathMessage(shown(problem.path));
    default:
        return (problem.folder ? QStringLiteral("Der Ordner '%1' konnte nicht gelesen werden.")
                               : QStringLiteral("Die Datei '%1' konnte nicht gelesen werden."))
            .arg(shown(problem.path));
    }
}

QString crawlingText(const Problem& problem)
{
    // " (in 'style.css')" where a reference is not in the page itself.
    const QString where = problem.referrer.isEmpty()
                              ? QString()
                              : QStringLiteral(" (in '%1')").arg(shown(problem.referrer));
    // problem.other holds the root folder in both named cases; where is empty unless the reference
    // came from another file than the page.
    switch (problem.kind) {
    case ProblemKind::OutsideRoot:
        return QStringLiteral("Die Seite '%1' verweist mit '%2'%3 aus dem Stammordner '%4' "
                              "hinaus; die Datei wird nicht gezählt.")
            .arg(shown(problem.page), shown(problem.reference), where, shown(problem.other));
    // %3 occurs twice in the pattern, and arg replaces both, so the suggested folder appears as
    // the place and as the --root value.
    case ProblemKind::RootElsewhere:
        return QStringLiteral("Absolute Verweise wie '%1' führen unter dem Stammordner '%2' ins "
                              "Leere; unter '%3' finden sich alle (--root %3).")
            .arg(shown(problem.path), shown(problem.other), shown(problem.suggestion));
    default:
        // Without a reference, the missing thing is the page itself.
        if (problem.reference.isEmpty())
            return QStringLiteral("Die Seite '%1' gibt es nicht.").arg(shown(problem.path));
        return QStringLiteral("Die Seite '%1' lädt '%2'%3, aber die Datei '%4' gibt es nicht.")
            .arg(shown(problem.page), shown(problem.reference), where, shown(problem.path));
    }
}

// A file read for its compressed size, or a page, stylesheet or script read for its references.
QString readingText(const Problem& problem)
{
    const QString name = shown(problem.path);
    // Reading for compression and reading a page share these sentences; the step only picks the
    // verb, and it adds " zum Komprimieren" where a sentence has room for it.
    const bool compressing = problem.step == ProblemStep::Compressing;
    const QString purpose = compressing ? QStringLiteral(" zum Komprimieren") : QString();
    switch (problem.kind) {
    case ProblemKind::NotRegularFile:
        return QStringLiteral("Die Datei '%1' ist keine gewöhnliche Datei und wurde nicht %2.")
            .arg(name, compressing ? QStringLiteral("komprimiert") : QStringLiteral("gelesen"));
    // Only a page read for its references loses something when it changes, so only its sentence
    // says that its references were not counted.
    case ProblemKind::ChangedWhileRead:
        return compressing
                   ? QStringLiteral("Die Datei '%1' hat sich beim Komprimieren verändert.")
                         .arg(name)
                   : QStringLiteral("Die Datei '%1' hat sich beim Lesen verändert; ihre Verweise "
                                    "wurden nicht gezählt.")
                         .arg(name);
    case ProblemKind::CompressionFailed:
        return QStringLiteral("Die Datei '%1' konnte nicht komprimiert werden.").arg(name);
    case ProblemKind::NoDescriptors:
        // %2 is empty when a page is read, so the sentence reads "konnte nicht geöffnet werden".
        return QStringLiteral("Die Datei '%1' konnte%2 nicht geöffnet werden: Es sind keine "
                              "Dateideskriptoren mehr frei (ulimit -n).")
            .arg(name, purpose);
    case ProblemKind::TooLarge:
        return QStringLiteral("Die Datei '%1' ist größer als %2; nur ihr Anfang wurde nach "
                              "Verweisen durchsucht.")
            .arg(name, limitText(problem.limit));
    case ProblemKind::ParseLimit:
        return QStringLiteral("Die Stilregeln der Seite '%1' sind zu aufwendig, um sie ganz "
                              "anzuwenden; Bilder und Schriften weiterer Regeln wurden nicht "
                              "gezählt.")
            .arg(name);
    default:
        return QStringLiteral("Die Datei '%1' konnte%2 nicht gelesen werden.").arg(name, purpose);
    }
}

} // namespace

QString problemText(const Problem& problem)
{
    // Compressing and ReadingPage both go to readingText, which tells them apart again by
    // problem.step.
    switch (problem.step) {
    case ProblemStep::Taking:
        return takingText(problem);
    case ProblemStep::Compressing:
        return readingText(problem);
    case ProblemStep::Precompressed:
        // problem.path is the precompressed file and problem.other the file it would have counted
        // for.
        return QStringLiteral("Die vorkomprimierte Datei '%1' ist keine gewöhnliche Datei und "
                              "zählt nicht für '%2'.")
            .arg(shown(problem.path), shown(problem.other));
    case ProblemStep::Crawling:
        return crawlingText(problem);
    case ProblemStep::ReadingPage:
        return readingText(problem);
    }
    // Reached for a step value that the switch does not list; the text is then empty.
    return {};
}

QStringList problemTexts(const std::vector<Problem>& problems)
{
    QStringList texts;
    // One sentence per problem, in the same order.
    texts.reserve(qsizetype(problems.size()));
    for (const Problem& problem : problems)
        texts.append(problemText(problem));
    return texts;
}
