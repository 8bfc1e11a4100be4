#pragma once
// Headers used almost everywhere, Qt Core only: the precompiled header of the
// libraries that must stay free of widgets (formula language, JSON reader,
// text and date utilities).
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtCore/QVector>
#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QCoreApplication>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <string>
