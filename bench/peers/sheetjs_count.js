#!/usr/bin/env node
// Counts a workbook with SheetJS (the npm package xlsx) by the add-in's rules.
// usage: node sheetjs_count.js FILE [--cells]
// Prints the figures as lexitally's --json does; --cells prints each
// non-empty cell's figures instead. SheetJS does not read the text of shapes,
// so it is taken from the drawing parts SheetJS keeps with bookFiles.
'use strict';
const XLSX = require('xlsx');

// Excel's General: 15 significant digits, no trailing zeros.
function numberText(n) {
    const [mantissa, e] = n.toExponential(14).split('e');
    const exponent = Number(e);
    if (exponent < -4 || exponent >= 15) {
        const m = mantissa.replace(/\.?0+$/, '');
        return m + 'E' + (exponent < 0 ? '-' : '+') + String(Math.abs(exponent)).padStart(2, '0');
    }
    return String(Number(n.toPrecision(15)));
}

function valueText(cell) {
    switch (cell.t) {
    case 'b': return cell.v ? 'TRUE' : 'FALSE';
    case 'n': return numberText(cell.v);
    case 's': return cell.v;
    case 'e': return ''; // errors count as empty
    default: return cell.v === undefined ? '' : String(cell.v);
    }
}

// JavaScript strings are UTF-16, as Excel counts.
function figures(text) {
    let spaces = 0, words = 0, inWord = false;
    for (let i = 0; i < text.length; ++i) {
        if (text.charCodeAt(i) === 32) {
            ++spaces;
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    return [words, text.length - spaces, text.length];
}

const entities = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" };
function unescapeXml(s) {
    return s.replace(/&(#x[0-9a-fA-F]+|#[0-9]+|\w+);/g, (m, e) =>
        e[0] === '#' ? String.fromCodePoint(e[1] === 'x' ? parseInt(e.slice(2), 16) : parseInt(e.slice(1), 10))
                     : (entities[e] ?? m));
}

function* shapeTexts(wb) {
    for (const name of Object.keys(wb.files || {})) {
        if (!/^xl\/drawings\/[^/]+\.xml$/.test(name)) continue;
        const xml = wb.files[name].content.toString('utf8');
        for (const body of xml.matchAll(/<(\w+:)?txBody\b[^>]*>([\s\S]*?)<\/(\w+:)?txBody>/g)) {
            const paragraphs = [];
            for (const p of body[2].matchAll(/<a:p\b(?:\/>|[^>]*>([\s\S]*?)<\/a:p>)/g)) {
                let text = '';
                for (const part of (p[1] || '').matchAll(/<a:t(?:\/>|\b[^>]*>([\s\S]*?)<\/a:t>)|<a:br\b/g))
                    text += part[0].startsWith('<a:br') ? '\v' : unescapeXml(part[1] || '');
                paragraphs.push(text);
            }
            // A text frame joins its paragraphs with line feeds.
            yield paragraphs.join('\n');
        }
    }
}

const file = process.argv[2];
const perCell = process.argv.includes('--cells');
const wb = XLSX.readFile(file, { dense: true, bookFiles: true, cellText: false, cellHTML: false,
                                 cellFormula: false, cellStyles: false, cellDates: false });
const total = [0, 0, 0];
const cells = [];
for (const name of wb.SheetNames) {
    const ws = wb.Sheets[name];
    const rows = Array.isArray(ws) ? ws : (ws['!data'] || []);
    rows.forEach((row, r) => {
        if (!row) return;
        row.forEach((cell, c) => {
            if (!cell) return;
            const f = figures(valueText(cell));
            for (let i = 0; i < 3; ++i) total[i] += f[i];
            if (perCell) cells.push([name, XLSX.utils.encode_cell({ r, c }), ...f]);
        });
    });
}
for (const text of shapeTexts(wb)) {
    const f = figures(text);
    for (let i = 0; i < 3; ++i) total[i] += f[i];
}
if (perCell) {
    console.log(JSON.stringify(cells));
} else {
    const sheets = (wb.Workbook && wb.Workbook.Sheets) || [];
    const hidden = sheets.filter((s) => s.Hidden).length;
    console.log(JSON.stringify({ file, words: total[0], charactersNoSpaces: total[1], charactersWithSpaces: total[2],
                                 sheetsVisible: wb.SheetNames.length - hidden, sheetsHidden: hidden }));
}
