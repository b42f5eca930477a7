#include "UpdateManager.h"

UpdateManager* MyUpdateManager_obj = nullptr;

void UpdateManager_to_init()
{
}

void delayedUpdateCheck()
{
    UpdateManager_to_init();
}
