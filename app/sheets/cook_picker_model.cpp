/*
 * Loads the people a "who's cooking" sheet can choose from: the household and the signed-in user
 * are fetched in one coroutine, then flattened into rows of id, name, initial and owner for QML.
 * load() marks the model as loading and hands the fetch to startLoad with m_generation.
 * startLoad's callback then sets either the error or the rows, clears loading and emits changed.
 */
#include "cook_picker_model.h"

#include "api/household_api.h"
#include "api/session_api.h"
#include "app.h"

CookPickerModel::CookPickerModel(QObject *parent) : PageModel(parent) {}

namespace {
struct People
{
    std::optional<Household> household;
    std::optional<AppUser> me;
};

// The two calls run in turn, so the user is asked for only after the household has answered.
QCoro::Task<People> fetchPeople(std::shared_ptr<ApiClient> client)
{
    People p;
    p.household = co_await api::household(client);
    p.me = co_await api::me(client);
    co_return p;
}
} // namespace

void CookPickerModel::load()
{
    // Without an app or a client nothing starts, and the loading and error state stay as they
    // were.
    const auto client = m_app ? m_app->apiClient() : nullptr;
    if (!client)
        return;
    m_loading = true;
    m_error.clear();
    emit changed();
    startLoad<People>(this, m_generation, [client] { return fetchPeople(client); },
                      [this](std::optional<People> p, std::optional<ApiException> failure) {
                          m_loading = false;
                          if (!p) {
                              // A load that ended without people and without an exception leaves
                              // an empty error.
                              m_error = failure ? failure->error() : QString();
                              emit changed();
                              return;
                          }
                          QVariantList rows;
                          const QList<HouseholdMember> members =
                              p->household ? p->household->members : QList<HouseholdMember>();
                          // Checks whether the signed-in user is already one of the members, so
                          // they are never listed twice.
                          bool meListed = false;
                          for (const HouseholdMember &m : members)
                              meListed = meListed || (p->me && m.id == p->me->id);
                          // A user who is not a member goes first in the list and is never marked
                          // as owner.
                          if (p->me && !meListed) {
                              // Shown like a member: the name, or the e-mail without one.
                              HouseholdMember me;
                              me.id = p->me->id;
                              me.name = p->me->name.value_or(QString());
                              me.email = p->me->email;
                              rows.append(QVariantMap{{QStringLiteral("id"), double(me.id)},
                                                      {QStringLiteral("name"), me.shownName()},
                                                      {QStringLiteral("initial"), me.initial()},
                                                      {QStringLiteral("owner"), false}});
                          }
                          for (const HouseholdMember &m : members)
                              rows.append(QVariantMap{{QStringLiteral("id"), double(m.id)},
                                                      {QStringLiteral("name"), m.shownName()},
                                                      {QStringLiteral("initial"), m.initial()},
                                                      {QStringLiteral("owner"), m.isOwner}});
                          m_people = rows;
                          // Judged from the household's members only, so it is true even when the
                          // signed-in user was added as a row.
                          m_noMembers = members.isEmpty();
                          m_loaded = true;
                          emit changed();
                      });
}
