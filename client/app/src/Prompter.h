#pragma once

#include <QString>

// How a logic object talks to the person: the message boxes in the program, a recorder in tests.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual void info(const QString& text) = 0;
    // True only for Yes; an empty text asks the default question.
    virtual bool confirm(const QString& text) = 0;
};

// InfoBox and ConfirmBox.
class BoxPrompter : public Prompter {
public:
    void info(const QString& text) override;
    bool confirm(const QString& text) override;
};
