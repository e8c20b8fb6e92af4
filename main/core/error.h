#pragma once
// An error that carries the text shown to the user; what() gives the same text in UTF-8.

#include <exception>
#include <utility>

#include <QByteArray>
#include <QString>

namespace tw {

class Error : public std::exception {
public:
    explicit Error(QString description) : m_description(std::move(description)), m_utf8(m_description.toUtf8()) {}
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_description;
    QByteArray m_utf8;
};

}  // namespace tw
