#pragma once

#include <QString>

#include <string>

// Base record of one unit of background work: what it is, where it goes, how far it got,
// and helpers that find a free file name in a folder.
class TaskBasis
{
public:
    enum State {
        New = 0,
        Waiting = 1,
        Started = 2,
        Finished = 3,
        Cancelled = 4,
        Error = 5,
    };

    TaskBasis(const std::string& name, const std::string& description);
    virtual ~TaskBasis();

    virtual void set_stateWaiting();
    virtual void set_stateStart();
    virtual void set_stateCancel();
    virtual void set_stateError();
    // Only a started task can finish; in any other state nothing changes.
    virtual void set_stateFinished();

    std::string getName() const;
    void setName(const std::string& name);
    std::string getDescription() const;
    void setDescription(const std::string& description);
    std::string getUrl() const;
    void setUrl(const std::string& url);
    std::string getOutInfo() const;
    void setOutInfo(const std::string& outInfo);
    int getState() const;
    double getProgress() const;
    void setProgress(double progress);

    // True when the file can be opened for reading.
    static bool fileExists(const std::string& path);
    // folder/name.extension, or folder/name_N.extension with the first N that fileExists rejects.
    static std::string getAvailableFilePath(const std::string& folder, const std::string& name, const std::string& extension);

    // True when the name is free: no file of the folder has `baseName` before its first dot.
    static bool fileExists_qt(const QString& folder, const QString& baseName);
    // folder/name. or folder/name_N. with the first free base name; the result carries no
    // extension and `extension` is not used.
    static QString getAvailableFilePath_no_ext_qt(const QString& folder, const QString& name, const QString& extension);

private:
    std::string name;
    std::string description;
    std::string url;
    std::string outInfo;
    int state = New;
    double progress = 0;
};
