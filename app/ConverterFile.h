#pragma once

#include <QString>

// The converter tab that takes a local file, told by its extension as the tabs'
// file dialogs filter them.
enum class ConverterFile { None, Mp4, Flv };

ConverterFile converterFileOf(const QString &path);
