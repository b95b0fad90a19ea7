/*
 * The cookie notice shared by Marlix's websites and apps: a small first-visit notice and a
 * settings view that lists every site's cookies. It needs nothing from the page it runs in and
 * brings its own style sheet. MarlixCookies.open() and any element with the attribute
 * "data-cookie-settings" open the settings view.
 */
(function () {
  'use strict';

  // Settings of the maker's sites; the client's build writes its own values over these lines.
  var MAKER_DOMAIN = 'marlix.uk';
  var NOTES_HOST = 'notes.marlix.uk';
  var ACCOUNT_HOST = 'id.marlix.uk';
  var POLICY_URL = 'https://marlix.uk/cookies';
  var PRIVACY_URL = 'https://marlix.uk/privacy';
  // Hosts on which the small notice shows by itself (never the notes service's host).
  var WEBSITES = ['marlix.uk', 'www.marlix.uk'];

  var COOKIE = 'marlix_cookies';
  var VERSION = '1';
  var MAX_AGE = 31536000;
  var SHARED_LABEL = 'All Marlix websites and apps';
  var SITES = 'Marlix Notes on the web, desktop and phone, Marlix ID and ' + MAKER_DOMAIN;

  var TABLE = [
    [
      SHARED_LABEL,
      [[COOKIE, 'Remembers your cookie choice, for all Marlix websites and apps', '1 year']],
    ],
    [
      NOTES_HOST,
      [
        ['notes_session', "Shows that you're signed in", '30 days'],
        ['notes_login', "Protects the sign-in while you're on the Marlix ID page", '10 minutes'],
        [
          'marlix-notes-* (browser storage)',
          'Your notes on this device, so they open and work offline, and your choices (grid or list, default notebook)',
          'Until you sign out',
        ],
      ],
    ],
    [
      ACCOUNT_HOST,
      [
        ['id_session', 'Keeps you signed in to Marlix ID', '30 days'],
        ['id_csrf', 'Protects the sign-in and account forms', 'Until you close the browser'],
      ],
    ],
    [MAKER_DOMAIN, []],
  ];

  // Only known while the script first runs; the style sheet is resolved against it later.
  var scriptUrl = document.currentScript && document.currentScript.src;
  var shown = null;
  var returnFocus = null;
  var openedDuring = null;

  function cookieSeen() {
    return document.cookie.split(/;\s*/).indexOf(COOKIE + '=' + VERSION) >= 0;
  }

  // Pages served by an app's own scheme (the desktop window's app://) keep no cookies at all;
  // there the choice is kept in the page's storage instead, under the cookie's name.
  function storedChoice() {
    try {
      return window.localStorage.getItem(COOKIE);
    } catch (e) {
      return null;
    }
  }

  function seen() {
    return cookieSeen() || storedChoice() === VERSION;
  }

  function shared() {
    var host = location.hostname;
    return host === MAKER_DOMAIN || host.slice(-(MAKER_DOMAIN.length + 1)) === '.' + MAKER_DOMAIN;
  }

  function inApp() {
    if (window.__marlixDesktop) return true;
    try {
      var bridge = window.Capacitor;
      if (bridge && typeof bridge.isNativePlatform === 'function' && bridge.isNativePlatform())
        return true;
    } catch (e) {
      // A bridge that throws is not a native platform.
    }
    return /(^|\W)MarlixApp\//.test(navigator.userAgent);
  }

  function remember() {
    var cookie = COOKIE + '=' + VERSION + '; Max-Age=' + MAX_AGE + '; Path=/; SameSite=Lax';
    if (location.protocol === 'https:') cookie += '; Secure';
    if (shared()) cookie += '; Domain=' + MAKER_DOMAIN;
    document.cookie = cookie;
    if (cookieSeen()) return;
    try {
      window.localStorage.setItem(COOKIE, VERSION);
    } catch (e) {
      // Neither cookies nor storage: the notice asks again next time, which is all it can do.
    }
  }

  function loadStyles() {
    if (document.getElementById('qcb-css')) return;
    var link = document.createElement('link');
    link.id = 'qcb-css';
    link.rel = 'stylesheet';
    link.href = new URL('cookie-notice.css', scriptUrl || location.href).href;
    document.head.appendChild(link);
  }

  /** Builds an element; strings among the children become text, never markup. */
  function el(tag, attributes, children) {
    var node = document.createElement(tag);
    for (var name in attributes) {
      if (!Object.prototype.hasOwnProperty.call(attributes, name)) continue;
      var value = attributes[name];
      if (name === 'onclick') node.addEventListener('click', value);
      else if (value === true) node.setAttribute(name, '');
      else if (value !== false && value !== null && value !== undefined)
        node.setAttribute(name, value);
    }
    (children || []).forEach(function (child) {
      if (child === null || child === undefined) return;
      node.appendChild(typeof child === 'string' ? document.createTextNode(child) : child);
    });
    return node;
  }

  function button(label, primary, run) {
    return el(
      'button',
      { type: 'button', class: 'qcb-btn ' + (primary ? 'qcb-primary' : 'qcb-ghost'), onclick: run },
      [label],
    );
  }

  /** A page that already has a modal dialog open makes everything else inert; ours goes above it. */
  function pageHasModal() {
    try {
      var modal = document.querySelector('dialog:modal');
      return modal !== null && modal !== shown;
    } catch (e) {
      return false;
    }
  }

  function present(view, modal) {
    loadStyles();
    if (shown) dismiss(shown);
    shown = view;
    document.body.appendChild(view);
    if (typeof view.showModal !== 'function') view.setAttribute('open', '');
    else if (modal || pageHasModal()) view.showModal();
    else view.show();
  }

  function dismiss(view) {
    if (typeof view.close === 'function' && view.open) view.close();
    view.remove();
  }

  function close() {
    if (shown) dismiss(shown);
    shown = null;
    var target = returnFocus;
    returnFocus = null;
    if (target && target.isConnected && typeof target.focus === 'function') target.focus();
  }

  function banner() {
    var view = el(
      'dialog',
      {
        class: 'qcb',
        role: 'dialog',
        'aria-labelledby': 'qcb-title',
        'aria-describedby': 'qcb-text',
      },
      [
        el('div', { class: 'qcb-card' }, [
          el('h2', { id: 'qcb-title' }, ['Cookies']),
          el('p', { id: 'qcb-text' }, [
            'We only use cookies that are essential for signing in and keeping Marlix secure. No analytics, no ads and no tracking.',
          ]),
          el('p', { class: 'qcb-muted' }, [
            "Your choice applies to all Marlix websites and apps, so you'll only see this once.",
          ]),
          el('div', { class: 'qcb-actions' }, [
            button('Cookie settings', false, function () {
              showSettings();
            }),
            button('OK, got it', true, function () {
              remember();
              close();
            }),
          ]),
        ]),
      ],
    );
    // The small notice closes only through its buttons.
    view.addEventListener('cancel', function (event) {
      event.preventDefault();
    });
    present(view, false);
  }

  function rankOf(label) {
    if (label === SHARED_LABEL) return 0;
    return label === location.hostname ? 1 : 2;
  }

  function site(label, rows) {
    var rank = rankOf(label);
    return el('details', { class: 'qcb-site', open: rank < 2 }, [
      el('summary', {}, [
        label,
        rank === 1 ? el('span', { class: 'qcb-here' }, ['this site']) : null,
      ]),
      el(
        'ul',
        { class: 'qcb-list' },
        rows.map(function (row) {
          return el('li', {}, [
            el('code', {}, [row[0]]),
            el('span', {}, [row[1]]),
            el('span', { class: 'qcb-muted' }, [row[2]]),
          ]);
        }),
      ),
    ]);
  }

  function link(label, href) {
    return el('a', { href: href, target: '_blank', rel: 'noopener' }, [label]);
  }

  function escape() {
    if (seen()) close();
    else banner();
  }

  function focusables(view) {
    return Array.prototype.filter.call(
      view.querySelectorAll('a[href], summary, button'),
      function (node) {
        return !node.disabled;
      },
    );
  }

  function showSettings() {
    var entries = TABLE.filter(function (entry) {
      return entry[1].length > 0;
    })
      .map(function (entry, index) {
        return { label: entry[0], rows: entry[1], rank: rankOf(entry[0]), index: index };
      })
      .sort(function (a, b) {
        return a.rank - b.rank || a.index - b.index;
      });
    var heading = el('h2', { id: 'qcb-title', tabindex: '-1' }, [
      'Cookie settings for all Marlix sites',
    ]);
    var card = el('div', { class: 'qcb-card qcb-wide' }, [
      heading,
      el('p', {}, [
        'These settings cover every Marlix website and app: ' +
          SITES +
          '. Whatever you choose here applies to all of them.',
      ]),
      el(
        'section',
        { class: 'qcb-cat' },
        [
          el('div', { class: 'qcb-cat-head' }, [
            el('span', { class: 'qcb-cat-name' }, ['Essential']),
            el('label', { class: 'qcb-switch' }, [
              el('input', { type: 'checkbox', id: 'qcb-always', checked: true, disabled: true }),
              'Always on',
            ]),
          ]),
          el('p', { class: 'qcb-muted' }, [
            "Needed to sign you in, keep your account secure and remember choices you make. Without them, Marlix doesn't work.",
          ]),
        ].concat(
          entries.map(function (entry) {
            return site(entry.label, entry.rows);
          }),
        ),
      ),
      el('section', { class: 'qcb-cat qcb-off' }, [
        el('div', { class: 'qcb-cat-head' }, [
          el('span', { class: 'qcb-cat-name' }, ['Analytics, advertising and tracking']),
        ]),
        el('p', { class: 'qcb-muted' }, [
          "We don't use any, on any Marlix site. If that ever changes, we'll ask you first and they'll be off unless you turn them on.",
        ]),
      ]),
      el('p', { class: 'qcb-muted' }, [
        'More in our ',
        link('cookie policy', POLICY_URL),
        ' and ',
        link('privacy notice', PRIVACY_URL),
        '. You can reopen these settings from \u201cCookie settings\u201d at the bottom of any Marlix page.',
      ]),
      el('div', { class: 'qcb-actions' }, [
        button('Save for all Marlix sites', true, function () {
          remember();
          close();
        }),
      ]),
    ]);
    var view = el(
      'dialog',
      {
        class: 'qcb qcb-modal',
        role: 'dialog',
        'aria-modal': 'true',
        'aria-labelledby': 'qcb-title',
      },
      [card],
    );
    view.addEventListener('cancel', function (event) {
      event.preventDefault();
    });
    view.addEventListener('keydown', function (event) {
      if (event.key === 'Escape') {
        event.preventDefault();
        escape();
        return;
      }
      if (event.key !== 'Tab') return;
      var nodes = focusables(view);
      if (nodes.length === 0) return;
      var first = nodes[0];
      var last = nodes[nodes.length - 1];
      var at = nodes.indexOf(document.activeElement);
      if (event.shiftKey && at <= 0) {
        event.preventDefault();
        last.focus();
      } else if (!event.shiftKey && at === nodes.length - 1) {
        event.preventDefault();
        first.focus();
      }
    });
    view.addEventListener('click', function (event) {
      // The dialog itself is the backdrop around the card.
      if (event.target === view) escape();
    });
    present(view, true);
    heading.focus({ preventScroll: true });
  }

  function open() {
    var active = document.activeElement;
    // A second call while our view has the focus keeps the element that opened the first.
    if (!(shown && shown.contains(active))) returnFocus = active;
    openedDuring = window.event || null;
    showSettings();
  }

  window.MarlixCookies = { open: open };

  document.addEventListener('click', function (event) {
    var target = event.target;
    var marked = target && target.closest ? target.closest('[data-cookie-settings]') : null;
    if (!marked) return;
    event.preventDefault();
    // The element's own handler already opened the view for this click: once is enough.
    if (openedDuring !== null && openedDuring === event) return;
    open();
  });

  function start() {
    if (!seen() && WEBSITES.indexOf(location.hostname) >= 0 && !inApp()) banner();
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();
