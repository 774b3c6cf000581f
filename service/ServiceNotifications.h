// Notifications that the request service posts through the NotificationCenter.
#pragma once

// Posted when a session is found after more than 20 seconds without any, including the
// first session found after launch.
inline constexpr char kUserCameOnlineNotification[] = "UserCameOnline";

// The object the service's notifications carry: it stands for the vt_Searcher class.
const void* searcherClassObject();
