// Accessor signals: a signal whose value is a shared accessor of another
// reactive source, so a piece can be handed "some bindable value of V"
// without knowing where it lives. The accessor is read untracked at the
// moment of use (emit); what its entries read is tracked by the caller's
// observer, so an effect depends on the source behind the accessor, never on
// the accessor signal itself.
//
//   kuv::AccessorSignal<bool> expanded = kuv::accessor(model.expanded);
//   bool now = kuv::emit_read(expanded);       // tracked on model.expanded
//   kuv::emit_write_if_changed(expanded, true);
#pragma once

#include <kuv/reactive/signal.hpp>

#include <memory>
#include <utility>

namespace kuv {

// The entries of a reactive source of V. Sources other than a Signal (a flag
// view of an optional value, say) derive from it.
template <class V>
class Accessor {
public:
    virtual ~Accessor() = default;
    virtual V read() const = 0;            // tracked read
    virtual V read_untracked() const = 0;  // untracked read
    virtual void write(V value) const = 0;
    virtual void write_second(V value) const { write(std::move(value)); }
    virtual void write_third(V value) const { write(std::move(value)); }
    virtual void sink(V) const {}          // releases the value only
    virtual void touch() const {}          // the no-argument entry
};

template <class V>
using AccessorSignal = Signal<std::shared_ptr<const Accessor<V>>>;

template <class V>
class SignalAccessor final : public Accessor<V> {
public:
    explicit SignalAccessor(Signal<V> source) : m_source(source) {}
    V read() const override { return m_source.get(); }
    V read_untracked() const override { return m_source.get_untracked(); }
    void write(V value) const override { m_source.set(std::move(value)); }

private:
    Signal<V> m_source;
};

namespace detail {
// The site of accessor signals: the constructor's own, not the caller's.
CreationSite accessor_site();
} // namespace detail

// A new accessor signal under the current owner pointing at `source`.
template <class V>
AccessorSignal<V> accessor(std::shared_ptr<const Accessor<V>> source) {
    return AccessorSignal<V>(std::move(source), detail::accessor_site());
}
template <class V>
AccessorSignal<V> accessor(Signal<V> source) {
    return accessor<V>(std::make_shared<const SignalAccessor<V>>(source));
}

template <class V>
V emit_read(const AccessorSignal<V>& signal) {
    return signal.emit([](const auto& source) { return source->read(); });
}
template <class V>
V emit_read_untracked(const AccessorSignal<V>& signal) {
    return signal.emit([](const auto& source) { return source->read_untracked(); });
}
template <class V>
void emit_write(const AccessorSignal<V>& signal, V value) {
    signal.emit([&](const auto& source) { source->write(std::move(value)); });
}
// Writes only when the source's current value differs (for floating-point
// values also when either is not a number, since NaN never compares equal).
template <class V>
void emit_write_if_changed(const AccessorSignal<V>& signal, V value) {
    signal.emit([&](const auto& source) {
        if (!(source->read_untracked() == value)) source->write(std::move(value));
    });
}

} // namespace kuv
