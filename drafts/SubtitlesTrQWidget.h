#pragma once

#include "DraftsInfo.h"

#include <QList>
#include <QTimer>
#include <QWidget>

class QAbstractButton;
class QListWidgetItem;

namespace Ui {
class SubtitlesTrQWidget;
}

// The first page of the draft road: lists the drafts of the Jianying or CapCut editor,
// one row per entry of the editor's draft index, and opens a draft in a translation page
// of its own, shown in place of the list until that page returns.
class SubtitlesTrQWidget : public QWidget
{
    Q_OBJECT
public:
    // Which editor's drafts the list shows.
    enum DraftSource {
        JianyingPro = 0,
        CapCut = 1,
    };

    explicit SubtitlesTrQWidget(QWidget* parent = nullptr);
    ~SubtitlesTrQWidget() override;

    // Reads the chosen editor's draft index and appends one row per entry.
    void getDraftList();
    // Opens entry `index` in a new draft translation page.
    void toTranslationVC(int index);

    // Row i of the list shows entry i.
    const QList<DraftsInfo>& draftEntries() const { return drafts; }

private:
    void openDoubleClickedDraft(QListWidgetItem* item);
    void reloadDraftList();
    void openSelectedDraft();
    void selectDraftSource(QAbstractButton* button);
    void closeTranslationPage();
    void clearDraftList();

    QList<DraftsInfo> drafts;
    Ui::SubtitlesTrQWidget* ui;
    int source = JianyingPro;
    // The reload's delayed load. One timer, restarted by every click, so clicks in quick
    // succession give one load: two loads would let a page opened after the first one
    // point into entries that the second discards.
    QTimer m_reloadTimer;
};
