#pragma once

#include <QString>

#include <string>

// Program-wide constants, filled before main runs.

// Settings store: every user opens QSettings(ORGANIZATION_Name, APPLICATION_Name) itself.
extern const QString ORGANIZATION_Name;
extern const QString APPLICATION_Name;

// Client type code sent to the web API.
extern const QString CLIENT_TYPE_USK;

// Page slug of the update query.
extern const std::string APPID_license;

// Host of the maker's web site (build-time setting).
extern const std::string WEBSITE_HOST;

// Pages of the maker's web site.
extern const std::string TO_URL_license;
extern const std::string TO_URL_ABOUTUS;
extern const std::string TO_URL_MoreAPP;
extern const std::string TO_URL_BUY_POINT;

// Accent colour: side-button highlight and icon tint.
extern const QString MY_DIY_Color_MAIN;

// Side-button style sheets. They hold the placeholder colour "#0099cc", which the
// main window replaces in place with the accent colour on first use.
extern QString styleSheet01;
extern QString styleSheet02;
