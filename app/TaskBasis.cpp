/*
 * Holds a task's name, description, URL, output text, progress and state, with one setter per
 * state. Also finds file names not yet taken in a folder by appending _1, _2 and so on.
 */
#include "TaskBasis.h"

#include <QDir>
#include <QFileInfo>

#include <fstream>

TaskBasis::TaskBasis(const std::string& name, const std::string& description)
    : name(name)
    , description(description)
{
}

TaskBasis::~TaskBasis() = default;

void TaskBasis::set_stateWaiting()
{
    state = Waiting;
}

void TaskBasis::set_stateStart()
{
    state = Started;
}

void TaskBasis::set_stateCancel()
{
    state = Cancelled;
}

void TaskBasis::set_stateError()
{
    state = Error;
}

void TaskBasis::set_stateFinished()
{
    // Only a started task becomes finished; in any other state the call leaves the state
    // unchanged.
    if (state == Started)
        state = Finished;
}

std::string TaskBasis::getName() const
{
    return name;
}

void TaskBasis::setName(const std::string& name)
{
    this->name = name;
}

std::string TaskBasis::getDescription() const
{
    return description;
}

void TaskBasis::setDescription(const std::string& description)
{
    this->description = description;
}

std::string TaskBasis::getUrl() const
{
    return url;
}

void TaskBasis::setUrl(const std::string& url)
{
    this->url = url;
}

std::string TaskBasis::getOutInfo() const
{
    return outInfo;
}

void TaskBasis::setOutInfo(const std::string& outInfo)
{
    this->outInfo = outInfo;
}

int TaskBasis::getState() const
{
    return state;
}

double TaskBasis::getProgress() const
{
    return progress;
}

void TaskBasis::setProgress(double progress)
{
    this->progress = progress;
}

bool TaskBasis::fileExists(const std::string& path)
{
    // A file counts as existing only if it opens for reading, so one that exists but cannot be
    // read counts as absent and its name may be chosen.
    std::ifstream file(path);
    return file.good();
}

std::string TaskBasis::getAvailableFilePath(const std::string& folder, const std::string& name, const std::string& extension)
{
    std::string candidate = folder + "/" + name + "." + extension;
    // For folder "out", name "a" and extension "mp4", the tries are out/a.mp4, out/a_1.mp4,
    // out/a_2.mp4 and so on, until one does not open.
    for (long long n = 1; fileExists(candidate); ++n)
        candidate = folder + "/" + name + "_" + std::to_string(n) + "." + extension;
    return candidate;
}

// Returns true when no file in the folder has this base name, and false at the first one that
// does. baseName stops at the first dot, so "a.b.mp4" counts as "a".
bool TaskBasis::fileExists_qt(const QString& folder, const QString& baseName)
{
    // Only files are listed, so a subfolder with the same name does not count.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        if (entry.baseName() == baseName)
            return false;
    }
    return true;
}

QString TaskBasis::getAvailableFilePath_no_ext_qt(const QString& folder, const QString& name, const QString& extension)
{
    Q_UNUSED(extension);
    QString candidate = name;
    for (long long n = 1; !fileExists_qt(folder, candidate); ++n)
        candidate = name + QLatin1Char('_') + QString::number(n);
    // The result is the folder, the free base name and a trailing dot: with a.mp4 present, name
    // "a" gives "out/a_1.".
    return folder + QLatin1Char('/') + candidate + QLatin1Char('.');
}
