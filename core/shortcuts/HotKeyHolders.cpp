/*
 * Shares the system's hot keys among several holders. Holdings are kept in the order they were
 * taken. When a holder leaves, its combination is registered again with the action of the latest
 * holder left, or it is given back to the system if no holder is left.
 */
#include "core/shortcuts/HotKeyHolders.h"

#include "platform/shortcuts/HotKeys.h"

#include <algorithm>

HotKeyHolders &HotKeyHolders::shared()
{
    static HotKeyHolders holders;
    return holders;
}

bool HotKeyHolders::hold(const QString &holder, QKeyCombination combination, const QString &description,
                         Action action)
{
    // Holding again replaces the holder's earlier holding, so each holder appears at most once.
    release(holder);
    if (!HotKeys::shared().registerHotKey(combination, description, action))
        return false;
    m_holdings.push_back({holder, combination, description, std::move(action)});
    return true;
}

void HotKeyHolders::release(const QString &holder)
{
    const auto found = std::find_if(m_holdings.begin(), m_holdings.end(),
                                    [&](const Holding &holding) { return holding.holder == holder; });
    if (found == m_holdings.end())
        return;
    const QKeyCombination combination = found->combination;
    m_holdings.erase(found);
    // The search runs from the back so that the most recent remaining holder wins. Example: A and
    // then B hold Ctrl+F1; when B leaves, A's action takes the key again.
    const auto remaining = std::find_if(m_holdings.rbegin(), m_holdings.rend(),
                                        [&](const Holding &holding) { return holding.combination == combination; });
    if (remaining == m_holdings.rend())
        HotKeys::shared().unregisterHotKey(combination);
    else
        HotKeys::shared().registerHotKey(combination, remaining->description, remaining->action);
}

std::optional<QString> HotKeyHolders::heldByAnother(QKeyCombination combination, const QString &holder) const
{
    for (const Holding &holding : m_holdings) {
        if (holding.combination == combination && holding.holder != holder)
            return holding.description;
    }
    return std::nullopt;
}
