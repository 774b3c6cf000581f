// A small notification centre: observers registered by name receive every notification of
// that name, delivered directly on the posting thread.
#pragma once

#include <QString>
#include <functional>

class NotificationCenter
{
public:
    // Called with the notification name and the posting object.
    using Observer = std::function<void(const QString& name, const void* object)>;

    // Registers an observer for the name; answers a token for removeObserver.
    static int addObserver(const QString& name, Observer observer);
    static void removeObserver(int token);
    // Delivers the notification to every observer of the name, on this thread.
    static void post(const QString& name, const void* object = nullptr);
};
