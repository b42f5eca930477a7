#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class My_video_subORC;
class QLineEdit;
class Ui_SRTCustomItemClass;

// The editor of one subtitle line: one row of the subtitle list. Edits go straight into
// the line of the document, found by its id each time; the row never holds the line itself.
class SRTCustomItem : public QWidget
{
    Q_OBJECT
public:
    // The row of the line with id `uuid`; no parent (the list adopts it as an item widget).
    SRTCustomItem(My_video_subORC* subORC, QString uuid);
    // The bare form, bound to no line and listening to nothing.
    explicit SRTCustomItem(QWidget* parent);
    ~SRTCustomItem() override;

    // Shows the line's current position in the document.
    void updataIndexUi();
    void setUiobjPtr(void* ptr);
    void setnowTime(qint64 time);
    void synNowtimeFromUiobj();
    // Context menus of the time fields ("insert the current time point") and the source text.
    void addMyMenuInit();

    // The row's focusable widgets in tab order, for the list to step from row to row.
    QList<QWidget*> tabChain() const;
    // The position in tabChain() of the field that is or holds `widget`; -1 for none.
    qsizetype fieldOf(const QWidget* widget) const;
    // True when the row shows exactly its stored line (no refused or unfinished edit, no
    // keyboard focus), so that dropping it and building it again later loses nothing.
    bool showsStoredLine() const;
    // True when `field` is one of the row's time fields and its text is no time (refused, or
    // not finished): the keyboard stays there for the user to mend it.
    bool holdsNoTime(const QWidget* field) const;

    // Where the keyboard is in a row: which field, its selection, and what the field shows
    // that the line does not hold (a time typed and not yet taken, an emptied text).
    struct EditPlace
    {
        qsizetype field = -1; // position in tabChain()
        int anchor = 0;
        int position = 0;
        bool carriesText = false;
        QString text;
        bool refused = false;
    };
    // The place of `focused`, a field of this row.
    EditPlace editPlace(const QWidget* focused) const;
    // Puts a place taken from another row of the same line into this row, so that typing goes on
    // where it left off; returns its field (which may be off here), null for no place.
    QWidget* resumeEdit(const EditPlace& place);

    // Held by pointer so that users of this header need not see the generated form.
    const std::unique_ptr<Ui_SRTCustomItemClass> ui;

signals:
    void setVideoPosition(qint64 time);
    void del_obj(QString uuid);
    void add_obj(QString uuid);
    // A new source text was stored into the line (not an emptied one, which is refused).
    void sourceTextEdited();

private:
    void onStartTimeEdited();
    void onEndTimeEdited();
    // The shared rule of both time fields; `isStart` chooses the line's start or end.
    void onTimeEdited(QLineEdit* field, bool isStart);
    void onSourceTextChanged();
    void onTranslationTextChanged(const QString& code);
    void onSeekClicked();
    void onAddClicked();
    void onDeleteClicked();

    QString uuid = QStringLiteral("-1");
    My_video_subORC* subORC = nullptr;
    qint64 nowTime = 0;
    void* uiobjPtr = nullptr;
};
