#pragma once

#include "models/plan.h"
#include "models/recipe.h"
#include "screens/page_model.h"

#include <QStringList>
#include <QVariantList>

// The weekly themes sheet: one cookbook or tag per dinner ("c:" + cookbook id, "t:" + tag, or
// empty for anything), read from and saved to the planner's rules. Rules for other slots, and
// stored choices the library no longer offers, go back as they came.
class ThemesModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    // The drop-downs' entries: label and value; "Anything" first.
    Q_PROPERTY(QVariantList options READ options NOTIFY changed)
    // Per weekday, Monday first: the entry shown (0, "Anything", for a choice not offered).
    Q_PROPERTY(QVariantList shownIndexes READ shownIndexes NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)

public:
    explicit ThemesModel(QObject *parent = nullptr);

    QVariantList options() const;
    QVariantList shownIndexes() const;
    bool loading() const { return m_loading; }
    // Per weekday, Monday first.
    QStringList choices() const { return m_choices; }

    // Reads the rules, then emits `loaded`; a failure is shown as a message.
    Q_INVOKABLE void load();
    // The weekday (1 = Monday) takes the option at that index.
    Q_INVOKABLE void choose(int weekday, int optionIndex);
    // Sends the rules (the sheet has closed) and says what became of them.
    Q_INVOKABLE void save();

    // The rules read, and the library's cookbooks and tags as they are now.
    void setUp(const QList<PlanRule> &rules, const QList<Collection> &cookbooks, const QList<TagCount> &tags);
    QList<PlanRule> rulesToSend() const;
    static QString savedMessage(const QList<PlanRule> &sent);

signals:
    void changed();
    void loaded();

private:
    struct Option
    {
        QString label;
        QString value;
    };

    QList<PlanRule> m_rules;
    QList<Option> m_options;
    QStringList m_choices;
    bool m_loading = false;
};
