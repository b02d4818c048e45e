/*
 * Turns each problem kind into the fixed lowercase, hyphenated name that JSON output gives it, so
 * machines read the kind rather than the German sentence.
 */
#include "core/walk/problem.h"

const char* problemKindName(ProblemKind kind)
{
    switch (kind) {
    case ProblemKind::Missing:
        return "missing";
    case ProblemKind::InvalidName:
        return "invalid-name";
    case ProblemKind::Unreadable:
        return "unreadable";
    case ProblemKind::NotRegularFile:
        return "not-a-regular-file";
    case ProblemKind::ChangedWhileRead:
        return "changed-while-read";
    case ProblemKind::NoDescriptors:
        return "no-descriptors";
    case ProblemKind::CompressionFailed:
        return "compression-failed";
    case ProblemKind::OutsideRoot:
        return "outside-root";
    case ProblemKind::TooLarge:
        return "too-large";
    case ProblemKind::RootElsewhere:
        return "root-elsewhere";
    case ProblemKind::ParseLimit:
        return "parse-limit";
    }
    // Every named kind returns inside the switch, so this is reached only by a value outside the
    // enumerators, such as one cast from an int.
    return "unknown";
}
