#pragma once

#include "report/report_options.h"

#include <QByteArray>

#include <variant>

// The file a report run reads its options from when none is named: in the current folder, so
// that a project keeps its budgets and outputs beside its sources.
inline constexpr char DefaultConfigName[] = ".ladeuhrrc.json";

// The options of a config file: a JSON object whose keys are the options' long names, flags
// as booleans and repeatable options as lists. `path` is absolute; relative paths in it count
// from its folder. An error is German and names the file and the key, or the line and column.
std::variant<GivenOptions, QString> readConfigFile(const QByteArray& path);
std::variant<GivenOptions, QString> parseConfig(const QByteArray& json, const QByteArray& path);
