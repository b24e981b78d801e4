// Our helpers in the application world of a page: the document operations the browser control calls, and the
// state of the document pushed to the control after every change. Page scripts cannot see any of this.
(function () {
    'use strict';
    // Ours only: an element of the page with the id or name "kv" shows as window.kv too, but never as the window's
    // own property.
    if (Object.prototype.hasOwnProperty.call(window, 'kv')) return;
    const kv = {};
    window.kv = kv;
    let generation = 0; // changes the host made through kv.call

    // ---- selection

    function selection() { return document.getSelection(); }
    function currentRange() {
        const s = selection();
        return s && s.rangeCount ? s.getRangeAt(0) : null;
    }
    // The element a range spans exactly (a control selection), or null.
    function controlElement(r) {
        if (!r || r.startContainer !== r.endContainer || r.endOffset - r.startOffset !== 1) return null;
        const node = r.startContainer.childNodes[r.startOffset];
        return node && node.nodeType === 1 ? node : null;
    }
    // The element that holds the whole range.
    function parentElementOf(r) {
        let node = r.commonAncestorContainer;
        if (node.nodeType !== 1) node = node.parentNode;
        return node;
    }
    function selectionElement() {
        const r = currentRange();
        if (!r) return document.body;
        return controlElement(r) || parentElementOf(r);
    }
    function rangeOrBodyStart() {
        const r = currentRange();
        if (r) return r;
        const start = document.createRange();
        start.setStart(document.body, 0);
        start.collapse(true);
        return start;
    }
    // A selection put into an editable document gives the body the document's focus first, as a click does. The
    // engine does so itself only while the page has the focus; a caret put there before (the window not yet active
    // again after a box) leaves no element focused, and the keys that come once the page has the focus type nothing.
    function select(r) {
        if (isEditable() && document.body) document.body.focus({ preventScroll: true });
        const s = selection();
        s.removeAllRanges();
        s.addRange(r);
    }

    kv.selectionType = function () {
        const r = currentRange();
        if (!r) return 'None';
        if (controlElement(r)) return 'Control';
        return r.collapsed ? 'None' : 'Text';
    };
    kv.selectionTag = function () {
        const e = selectionElement();
        return e && e.tagName ? e.tagName.toUpperCase() : '';
    };
    // The selected nodes inside clones of the elements around them (up to the body), as a copy would give them.
    kv.selectionHtml = function () {
        const r = currentRange();
        if (!r) return '';
        let content = r.cloneContents();
        for (let e = parentElementOf(r); e && e !== document.body && e !== document.documentElement; e = e.parentNode) {
            const wrapper = e.cloneNode(false);
            wrapper.appendChild(content);
            content = wrapper;
        }
        const holder = document.createElement('div');
        holder.appendChild(content);
        return holder.innerHTML;
    };
    kv.selectionText = function () { const s = selection(); return s ? s.toString() : ''; };
    kv.pasteHtml = function (html) {
        const r = rangeOrBodyStart();
        if (controlElement(r)) return false;
        if (isEditable()) {
            select(r);
            return document.execCommand('insertHTML', false, html);
        }
        r.deleteContents();
        const fragment = r.createContextualFragment(html);
        const last = fragment.lastChild;
        r.insertNode(fragment);
        if (last) { r.setStartAfter(last); r.collapse(true); select(r); }
        return true;
    };
    kv.controlOuterHtml = function () {
        const e = controlElement(currentRange());
        return e ? e.outerHTML : '';
    };
    kv.setControlOuterHtml = function (html) {
        const e = controlElement(currentRange());
        if (e) e.outerHTML = html;
        return !!e;
    };

    // Character positions count the characters of the body's text nodes, in document order.
    function textNodes() {
        const nodes = [];
        if (!document.body) return nodes;
        const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
        for (let n = walker.nextNode(); n; n = walker.nextNode()) nodes.push(n);
        return nodes;
    }
    kv.caret = function () {
        const r = currentRange();
        if (!r || !document.body) return 0;
        const before = document.createRange();
        before.setStart(document.body, 0);
        before.setEnd(r.startContainer, r.startOffset);
        return before.toString().length;
    };
    // A position between two text nodes starts the later one, or ends the earlier one.
    function pointAt(nodes, position, isEnd) {
        let left = Math.max(0, position);
        for (const n of nodes) {
            if (left < n.data.length || (isEnd && left === n.data.length)) return [n, left];
            left -= n.data.length;
        }
        if (nodes.length) { const n = nodes[nodes.length - 1]; return [n, n.data.length]; }
        return [document.body, document.body.childNodes.length];
    }
    kv.selectRange = function (start, length) {
        if (!document.body) return false;
        const nodes = textNodes();
        const r = document.createRange();
        const end = start + Math.max(0, length);
        const [startNode, startOffset] = pointAt(nodes, start, end === start);
        const [endNode, endOffset] = end === start ? [startNode, startOffset] : pointAt(nodes, end, true);
        r.setStart(startNode, startOffset);
        r.setEnd(endNode, endOffset);
        select(r);
        return true;
    };
    kv.wholeSelected = function () {
        const r = currentRange();
        if (!r || r.collapsed || controlElement(r) || !document.body) return false;
        return r.toString() === document.body.textContent && document.body.textContent.length > 0;
    };
    kv.enclosingTag = function (tags) {
        for (let e = selectionElement(); e && e.nodeType === 1; e = e.parentNode)
            if (tags.indexOf(e.tagName.toUpperCase()) >= 0) return e.tagName.toUpperCase();
        return '';
    };
    kv.unwrap = function (tag) {
        for (let e = selectionElement(); e && e.nodeType === 1; e = e.parentNode)
            if (e.tagName.toUpperCase() === tag) { e.outerHTML = e.innerHTML; return true; }
        return false;
    };
    function isWordChar(c) { return !!c && /[0-9A-Za-z_\u00C0-\u024F]/.test(c); }
    kv.find = function (text, matchCase, wholeWord, backwards) {
        if (!text || !document.body) return false;
        const nodes = textNodes();
        let all = '';
        const starts = [];
        for (const n of nodes) { starts.push(all.length); all += n.data; }
        const haystack = matchCase ? all : all.toLowerCase();
        const needle = matchCase ? text : text.toLowerCase();
        const r = currentRange();
        let from = backwards ? all.length : 0;
        if (r) {
            const before = document.createRange();
            before.setStart(document.body, 0);
            before.setEnd(backwards ? r.startContainer : r.endContainer, backwards ? r.startOffset : r.endOffset);
            from = before.toString().length;
        }
        let at = -1;
        for (let i = backwards ? haystack.lastIndexOf(needle, from - needle.length) : haystack.indexOf(needle, from);
             i >= 0;
             i = backwards ? (i > 0 ? haystack.lastIndexOf(needle, i - 1) : -1) : haystack.indexOf(needle, i + 1)) {
            if (!wholeWord || (!isWordChar(all[i - 1]) && !isWordChar(all[i + needle.length]))) { at = i; break; }
        }
        if (at < 0) return false;
        return kv.selectRange(at, needle.length);
    };

    // ---- commands

    function isEditable() {
        return document.designMode === 'on' || (document.body && document.body.isContentEditable);
    }
    function colourNumber(css) {
        const m = /rgba?\((\d+),\s*(\d+),\s*(\d+)(?:,\s*([\d.]+))?\)/.exec(css || '');
        if (!m || (m[4] !== undefined && Number(m[4]) === 0)) return null;
        return Number(m[1]) | (Number(m[2]) << 8) | (Number(m[3]) << 16);
    }
    // The element whose style a caret at the start of the body takes: that of the first text, else the body.
    function bodyStartElement() {
        const first = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT).nextNode();
        return first ? first.parentNode : document.body;
    }
    function queryValue(name) {
        // The platform's editor always has a caret, at the start of the body until one is put elsewhere; the
        // engine answers nothing without a selection.
        if (name.toLowerCase() === 'fontname' && !currentRange() && document.body)
            return getComputedStyle(bodyStartElement()).fontFamily;
        let value;
        try { value = document.queryCommandValue(name); } catch (e) { return null; }
        const key = name.toLowerCase();
        if (key === 'forecolor' || key === 'backcolor') return colourNumber(value);
        if (key === 'fontsize') { const n = parseInt(value, 10); return isNaN(n) ? null : n; }
        if (value === 'true') return true;
        if (value === 'false') return false;
        return value;
    }
    function queryEnabled(name) { try { return document.queryCommandEnabled(name); } catch (e) { return false; } }
    function queryState(name) { try { return document.queryCommandState(name); } catch (e) { return false; } }
    // The style at the start of the selection, for the commands that latch by it.
    function styleAtStart(name) {
        const r = currentRange();
        if (!r) return false;
        let node = r.startContainer;
        if (node.nodeType !== 1) node = node.parentNode;
        else if (r.startOffset < node.childNodes.length && node.childNodes[r.startOffset].nodeType === 1)
            node = node.childNodes[r.startOffset];
        if (!node || node.nodeType !== 1) return false;
        const style = getComputedStyle(node);
        switch (name) {
        case 'bold': return style.fontWeight === 'bold' || Number(style.fontWeight) >= 600;
        case 'italic': return style.fontStyle === 'italic' || style.fontStyle === 'oblique';
        case 'underline':
        case 'strikethrough': {
            const line = name === 'underline' ? 'underline' : 'line-through';
            for (let e = node; e && e.nodeType === 1; e = e.parentNode)
                if (getComputedStyle(e).textDecorationLine.indexOf(line) >= 0) return true;
            return false;
        }
        }
        return false;
    }
    kv.exec = function (name, showUI, value) {
        return document.execCommand(name, !!showUI, value === null || value === undefined ? null : value);
    };
    kv.enabled = queryEnabled;
    kv.state = queryState;
    kv.value = queryValue;

    const latchedByStart = ['bold', 'italic', 'underline', 'strikethrough'];
    const snapshotCommands = ['bold', 'italic', 'underline', 'strikethrough', 'insertunorderedlist',
        'insertorderedlist', 'justifynone', 'justifyleft', 'justifycenter', 'justifyright', 'justifyfull', 'indent',
        'outdent',
        'fontname', 'fontsize', 'forecolor', 'backcolor', 'formatblock', 'undo', 'redo', 'createlink', 'unlink',
        'inserthorizontalrule', 'insertimage', 'selectall'];

    // How far the content reaches: the box of everything in the body, with the body's margins. Measuring it takes
    // the whole layout, so it is kept until the document, its pictures or the view change.
    let extent = null;
    function layoutChanged() { extent = null; }
    function contentExtent() {
        if (extent) return extent;
        const b = document.body;
        if (!b) return { width: 0, height: 0 };
        const r = document.createRange();
        r.selectNodeContents(b);
        const box = r.getBoundingClientRect();
        const style = getComputedStyle(b);
        extent = {
            width: Math.ceil(box.right + window.scrollX + (parseFloat(style.marginRight) || 0)),
            height: Math.ceil(box.bottom + window.scrollY + (parseFloat(style.marginBottom) || 0))
        };
        return extent;
    }
    // Scroll sizes as the platform's browser gives them: the scrolled size when the content overflows the view,
    // else the content's own extent (never the view's size), so a host can tell content that fits.
    kv.scroll = function () {
        const e = document.documentElement, b = document.body;
        if (!e) return {};
        const fullWidth = Math.max(e.scrollWidth, b ? b.scrollWidth : 0);
        const fullHeight = Math.max(e.scrollHeight, b ? b.scrollHeight : 0);
        const overflowsWidth = fullWidth > e.clientWidth, overflowsHeight = fullHeight > window.innerHeight;
        const extent = overflowsWidth && overflowsHeight ? null : contentExtent();
        const width = overflowsWidth ? fullWidth : Math.min(fullWidth, extent.width);
        const height = overflowsHeight ? fullHeight : Math.min(fullHeight, extent.height);
        return {
            clientWidth: e.clientWidth, scrollWidth: width, scrollHeight: height,
            scrollLeft: e.scrollLeft, scrollTop: e.scrollTop,
            bodyScrollWidth: b ? width : 0, bodyScrollHeight: b ? height : 0,
            bodyScrollLeft: b ? b.scrollLeft : 0, bodyScrollTop: b ? b.scrollTop : 0
        };
    };
    kv.scrollTo = function (x, y) { window.scrollTo(x, y); return true; };
    kv.snapshot = function () {
        const commands = {};
        const hasBody = !!document.body;
        for (const name of snapshotCommands) {
            commands[name] = {
                enabled: hasBody && queryEnabled(name), state: hasBody && queryState(name),
                value: hasBody ? queryValue(name) : null,
                atStart: hasBody && latchedByStart.indexOf(name) >= 0 && styleAtStart(name)
            };
        }
        return {
            generation: generation, hasBody: hasBody, readyState: document.readyState, selectionType: hasBody ? kv.selectionType() : 'None',
            selectionTag: hasBody ? kv.selectionTag() : '', scroll: kv.scroll(), commands: commands
        };
    };

    // ---- body and document

    let dirty = false;
    const watcher = new MutationObserver(function () { dirty = true; layoutChanged(); });
    function watch() {
        if (document.documentElement)
            watcher.observe(document.documentElement, { childList: true, subtree: true, attributes: true, characterData: true });
    }
    kv.hasBody = function () { return !!document.body; };
    kv.title = function () { return document.title; };
    kv.bodyText = function () { return document.body ? document.body.innerText : ''; };
    kv.bodyHtml = function () { return document.body ? document.body.innerHTML : ''; };
    kv.setBodyHtml = function (html) { if (document.body) document.body.innerHTML = html; return !!document.body; };
    kv.bodyAttribute = function (name) {
        return document.body && document.body.hasAttribute(name) ? document.body.getAttribute(name) : '';
    };
    kv.setBodyAttribute = function (name, value) { if (document.body) document.body.setAttribute(name, value); return true; };
    kv.setBodyStyle = function (property, value) { if (document.body) document.body.style[property] = value; return true; };
    kv.setBgColor = function (color) {
        if (!document.body) return false;
        if (color) document.body.setAttribute('bgcolor', color); else document.body.removeAttribute('bgcolor');
        return true;
    };
    kv.html = function () { return document.documentElement ? document.documentElement.outerHTML : ''; };
    kv.count = function (tag) { return document.getElementsByTagName(tag).length; };
    kv.moveIntoHead = function (tag) {
        const e = document.getElementsByTagName(tag)[0];
        if (e && document.head) document.head.appendChild(e);
        return !!e;
    };
    // A parsed copy takes the place of the document element: its scripts are marked as already run, and page
    // scripts are off anyway.
    kv.write = function (html) {
        const parsed = new DOMParser().parseFromString(html, 'text/html');
        const root = document.adoptNode(parsed.documentElement);
        document.replaceChild(root, document.documentElement);
        watcher.takeRecords();
        dirty = false;
        layoutChanged();
        watch();
        return true;
    };
    // What was typed before the page could be edited, each piece the editing its keys stand for, at the caret (the
    // start of the body without one). False when the page cannot edit.
    kv.type = function (pieces) {
        if (!document.body || !isEditable()) return false;
        try {
            select(currentRange() || rangeOrBodyStart());
            const s = selection();
            for (const p of pieces) {
                switch (p[0]) {
                case 'text': document.execCommand('insertText', false, p[1]); break;
                case 'paragraph': document.execCommand('insertParagraph'); break;
                case 'line': document.execCommand('insertLineBreak'); break;
                case 'delete':
                    if (s.isCollapsed && p[2] === 'word') s.modify('extend', p[1], 'word');
                    document.execCommand(p[1] === 'forward' ? 'forwardDelete' : 'delete');
                    break;
                case 'move': s.modify(p[1], p[2], p[3]); break;
                case 'command': document.execCommand(p[1]); break;
                }
            }
        } catch (e) {
            return false;
        }
        return true;
    };
    kv.designMode = function () { return document.designMode === 'on'; };
    kv.setDesignMode = function (on) { document.designMode = on ? 'on' : 'off'; return true; };
    kv.dirty = function () { watcher.takeRecords().length && (dirty = true); return dirty; };

    // One call from the host: the helper's result, or the error it raised. Calls that change the document count
    // a generation, so the host can tell a pushed state from before its change, and the state is pushed after
    // them: the host sends its commands without waiting for their answers.
    kv.call = function (name, args, changes) {
        if (changes) {
            generation++;
            layoutChanged();
            schedule(kUi);
        }
        try {
            const value = kv[name].apply(null, args);
            return { ok: true, value: value === undefined ? null : value, generation: generation };
        } catch (e) {
            return { ok: false, error: String(e && e.message || e), generation: generation };
        }
    };

    // ---- the state pushed to the host: once per task, after any change the host may want to show

    const kUi = 1, kScroll = 2;
    let host = null;
    let pending = 0;
    function push() {
        const reasons = pending;
        pending = 0;
        if (!host) { pending = reasons; return; }
        const state = kv.snapshot();
        state.reason = reasons & kUi ? 'ui' : 'scroll';
        host.stateChanged(state);
    }
    // Timers do not run in this world while page scripts are off; a microtask runs once the event is handled.
    function schedule(reason) {
        const first = pending === 0;
        pending |= reason;
        if (first) Promise.resolve().then(push);
    }
    function connect() {
        if (typeof qt === 'undefined' || !qt.webChannelTransport) return;
        new QWebChannel(qt.webChannelTransport, function (channel) {
            host = channel.objects.kvHost;
            if (pending) push();
        });
    }
    ['selectionchange', 'keyup', 'mouseup'].forEach(function (type) {
        document.addEventListener(type, function () { schedule(kUi); }, true);
    });
    document.addEventListener('input', function () { dirty = true; schedule(kUi); }, true);
    document.addEventListener('DOMContentLoaded', function () { watch(); layoutChanged(); schedule(kUi | kScroll); });
    document.addEventListener('load', function () { layoutChanged(); schedule(kScroll); }, true); // pictures
    window.addEventListener('scroll', function () { schedule(kScroll); }, true);
    window.addEventListener('resize', function () { layoutChanged(); schedule(kScroll); });
    window.addEventListener('load', function () { layoutChanged(); schedule(kUi | kScroll); });
    connect();
    // Put in after the document was parsed (the engine left it out): what its events would have started, now.
    if (document.readyState !== 'loading') { watch(); layoutChanged(); schedule(kUi | kScroll); }
})();
