#include "platform/notifications/NotificationCenter.h"

#include <QMutex>
#include <map>
#include <vector>

namespace {

struct Registration
{
    QString name;
    NotificationCenter::Observer observer;
};

QMutex gMutex;
std::map<int, Registration> gObservers;
int gNextToken = 1;

} // namespace

int NotificationCenter::addObserver(const QString& name, Observer observer)
{
    QMutexLocker lock(&gMutex);
    const int token = gNextToken++;
    gObservers.emplace(token, Registration{name, std::move(observer)});
    return token;
}

void NotificationCenter::removeObserver(int token)
{
    QMutexLocker lock(&gMutex);
    gObservers.erase(token);
}

void NotificationCenter::post(const QString& name, const void* object)
{
    // Copy the matching observers first, so an observer may register or remove others.
    std::vector<Observer> matching;
    {
        QMutexLocker lock(&gMutex);
        for (const auto& [token, registration] : gObservers) {
            if (registration.name == name)
                matching.push_back(registration.observer);
        }
    }
    for (const Observer& observer : matching)
        observer(name, object);
}
