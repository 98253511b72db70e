/*
 * Saves, reads and deletes passwords through QtKeychain jobs, which answer asynchronously. Each
 * function sets up a job on its own stack, and RunJob makes it a blocking call with a local event
 * loop. A result may be read only after RunJob returned true, since after a timeout the job has
 * none.
 */
#include "explorer/SitePasswords.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

namespace vistrel {

namespace {

    const QString kService = QStringLiteral("Vistrel FTP sites");

    // Saving, reading and deleting must build the same key, or a saved entry is not found again:
    // user "u" at "host" gives "u@host".
    QString Key(const std::string& address, const std::string& user)
    {
        return QString::fromStdString(user) + QLatin1Char('@') + QString::fromStdString(address);
    }

    // Runs `job` to its end, 10 s at most; false when it did not end in time.
    bool RunJob(QKeychain::Job& job)
    {
        // The job lives on the caller's stack, so it must not delete itself when it finishes.
        job.setAutoDelete(false);
        QEventLoop loop;
        bool finished = false;
        QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
            finished = true;
            loop.quit();
        });
        // With the loop as its context, the timer does nothing once the loop is gone.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        job.start();
        // A job that finishes within start() has already called quit, which has no effect on a
        // loop not yet running; exec would then wait for the timer.
        if (!finished)
            loop.exec();
        return finished;
    }

} // namespace

bool SaveSitePassword(const std::string& address, const std::string& user, const std::string& password,
    std::string* error)
{
    QKeychain::WritePasswordJob job(kService);
    // Without the fallback, QtKeychain reports an error instead of storing the password
    // unencrypted.
    job.setInsecureFallback(false);
    job.setKey(Key(address, user));
    job.setTextData(QString::fromStdString(password));
    if (!RunJob(job)) {
        if (error)
            *error = "The secret store did not answer.";
        return false;
    }
    if (job.error() != QKeychain::NoError) {
        if (error)
            *error = job.errorString().toStdString();
        return false;
    }
    return true;
}

std::optional<std::string> ReadSitePassword(const std::string& address, const std::string& user)
{
    QKeychain::ReadPasswordJob job(kService);
    job.setInsecureFallback(false);
    job.setKey(Key(address, user));
    if (!RunJob(job) || job.error() != QKeychain::NoError)
        return std::nullopt;
    return job.textData().toStdString();
}

void ForgetSitePassword(const std::string& address, const std::string& user)
{
    QKeychain::DeletePasswordJob job(kService);
    job.setInsecureFallback(false);
    job.setKey(Key(address, user));
    RunJob(job);
}

} // namespace vistrel
