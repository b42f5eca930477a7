#pragma once

// The update check against the maker's web site.
class UpdateManager
{
};

extern UpdateManager* MyUpdateManager_obj;

// The whole check, with its dialog.
void UpdateManager_to_init();

// Handler of the start-up timer: runs the check once.
void delayedUpdateCheck();
