#include "AppConstants.h"

#include "BuildConfig.h"

const QString ORGANIZATION_Name = QStringLiteral("tarnwick");
const QString APPLICATION_Name = QStringLiteral("quillcast");
const QString CLIENT_TYPE_USK = QStringLiteral("110");

const std::string APPID_license = "quillcast";

// Must stay above the addresses: constants in one file are initialised in order, and the addresses
// read this.
const std::string WEBSITE_HOST = QUILLCAST_WEBSITE_HOST;

const std::string TO_URL_license = "https://" + WEBSITE_HOST + "/quillcast";
const std::string TO_URL_ABOUTUS = "https://" + WEBSITE_HOST + "/contact";
const std::string TO_URL_MoreAPP = "https://" + WEBSITE_HOST + "/apps";
const std::string TO_URL_BUY_POINT = "https://" + WEBSITE_HOST + "/product/quillcast";

const QString MY_DIY_Color_MAIN = QStringLiteral("#cc99ff");

// Buttons without a border, showing a thin left stripe of #0099cc on hover (3% of the width) and a
// wider one when pressed (8%).
QString styleSheet01 = QStringLiteral(
    "QToolButton {    border: none;    border-radius: 2px;    text-align: center;    padding-left: 4px;}"
    "QToolButton:hover {    background-color: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #0099cc, stop:0.03 transparent);}"
    "QToolButton:pressed {    background-color: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #0099cc, stop:0.08 transparent);}");

// Like styleSheet01, but the stripe also shows at rest (2% of the width).
QString styleSheet02 = QStringLiteral(
    "QToolButton {    border: none;    border-radius: 2px;    text-align: center;    padding-left: 4px;"
    "    background-color: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #0099cc, stop:0.02 transparent);}"
    "QToolButton:hover {    background-color: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #0099cc, stop:0.03 transparent);}"
    "QToolButton:pressed {    background-color: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #0099cc, stop:0.08 transparent);}");
