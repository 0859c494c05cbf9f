#pragma once
// A list of observers told of something as it happens: each one added gets
// a subscription, and is told until that subscription goes. A subscription
// may outlive the list (it then does nothing), and an observer may end its
// own or another's subscription while it is being told.

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// Ends an observer's listening when it goes; movable, not copyable.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    ~Subscription() { Cancel(); }
    Subscription(Subscription&& other) noexcept : m_cancel(std::exchange(other.m_cancel, {})) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            Cancel();
            m_cancel = std::exchange(other.m_cancel, {});
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    // Stops the listening now.
    void Cancel() {
        if (m_cancel) {
            std::exchange(m_cancel, {})();
        }
    }

private:
    std::function<void()> m_cancel;
};

template <class... Args>
class ObserverList {
public:
    using Observer = std::function<void(Args...)>;

    [[nodiscard]] Subscription Add(Observer observer) {
        const int id = m_state->next++;
        m_state->observers.emplace(id, std::move(observer));
        return Subscription([weak = std::weak_ptr<State>(m_state), id] {
            if (const std::shared_ptr<State> state = weak.lock()) {
                state->observers.erase(id);
            }
        });
    }

    // Tells every observer subscribed when the call began and still subscribed
    // when its turn comes.
    void Notify(Args... args) const {
        const std::shared_ptr<State> state = m_state;
        std::vector<int> ids;
        for (const auto& entry : state->observers) {
            ids.push_back(entry.first);
        }
        for (const int id : ids) {
            const auto it = state->observers.find(id);
            if (it != state->observers.end()) {
                const Observer observer = it->second;  // it may be removed while it runs
                observer(args...);
            }
        }
    }

private:
    struct State {
        std::map<int, Observer> observers;
        int next = 0;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
