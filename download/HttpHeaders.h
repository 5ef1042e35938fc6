#pragma once

#include <QByteArray>
#include <QList>

#include <utility>

// Request headers as name and value, in the order they are sent.
using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;
