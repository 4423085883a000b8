// Draws the plots of a kaldo-view report with plotly.js, from the report's
// data (the script element "report-data").  Every number comes from the data,
// worked out by kaldo-view; the page only decides where to draw it.  Each
// section of the data has a drawer of the same name here, so that a new kind
// of section is one entry in `drawers` and one function.
(function () {
  'use strict';

  const data = JSON.parse(document.getElementById('report-data').textContent);

  // plotly.js's own buttons, less the ones that would need a server.
  const config = {
    displaylogo: false,
    responsive: true,
    modeBarButtonsToRemove: ['sendDataToCloud', 'editInChartStudio'],
  };
  const font = { family: 'DejaVu Sans, Arial, Helvetica, sans-serif', size: 13 };
  // Dashes of the cuts, as the SVG plots draw them, so that identical cuts all show.
  const dashes = ['solid', 'dash', 'dot', 'dashdot', 'longdash', 'longdashdot', '6px,3px,2px,3px', '2px,4px'];

  // A value of kaldo's listing in its Fw.d layout, less the blanks: a value
  // that rounds to zero from below keeps its minus sign, as the listing does;
  // a field that is not a number is shown as the listing shows it.
  function listingText(v, decimals) {
    if (typeof v === 'string') return v;
    if (v === null) return '?';
    const s = v.toFixed(decimals);
    return Object.is(v, -0) ? '-' + s : s;
  }

  function numberOrNaN(v) {
    return typeof v === 'number' ? v : NaN;
  }

  // The rows of a grid stored row by row.
  function rowsOf(values, columns) {
    const rows = [];
    for (let at = 0; at < values.length; at += columns) rows.push(values.slice(at, at + columns));
    return rows;
  }

  // Lines from each point along its direction, as one trace of segments
  // separated by gaps, and cones at their tips as their heads.
  function arrows(e, directions, length, colour, name, visible) {
    const n = e.x.length;
    const lx = [], ly = [], lz = [];
    const hx = [], hy = [], hz = [], hu = [], hv = [], hw = [];
    for (let i = 0; i < n; ++i) {
      const x = e.x[i], y = e.y[i], z = e.z[i];
      const dx = directions[3 * i], dy = directions[3 * i + 1], dz = directions[3 * i + 2];
      if (typeof x !== 'number' || typeof y !== 'number' || typeof z !== 'number') continue;
      const tx = x + length * dx, ty = y + length * dy, tz = z + length * dz;
      lx.push(x, tx, null);
      ly.push(y, ty, null);
      lz.push(z, tz, null);
      hx.push(tx);
      hy.push(ty);
      hz.push(tz);
      hu.push(dx);
      hv.push(dy);
      hw.push(dz);
    }
    const line = {
      type: 'scatter3d', mode: 'lines', name: name, x: lx, y: ly, z: lz, visible: visible,
      line: { color: colour, width: 3 }, hoverinfo: 'skip', showlegend: false,
    };
    const head = {
      type: 'cone', name: name, x: hx, y: hy, z: hz, u: hu, v: hv, w: hw, anchor: 'tip', visible: visible,
      sizemode: 'absolute', sizeref: 0.35 * length, colorscale: [[0, colour], [1, colour]], showscale: false,
      hoverinfo: 'skip', showlegend: false, lighting: { ambient: 0.9 },
    };
    return [line, head];
  }

  function drawElements(e) {
    const n = e.count;
    const u = e.unit;
    const hover = new Array(n);
    for (let i = 0; i < n; ++i) {
      hover[i] = 'Element ' + (i + 1) + '<br>X ' + listingText(e.x[i], 3) + '  Y ' + listingText(e.y[i], 3) +
        '  Z ' + listingText(e.z[i], 3) + ' ' + u + '<br>Ampl(dB) ' + listingText(e.amp[i], 2) + '  Phase ' +
        listingText(e.phase[i], 2) + '<br>Euler Angles ' + listingText(e.e1[i], 2) + '  ' +
        listingText(e.e2[i], 2) + '  ' + listingText(e.e3[i], 2);
    }
    // Phase is drawn on a colour wheel, -180 and 180 degrees alike; an element
    // with no excitation has no phase.
    const wheel = [[0, '#ff0000'], [1 / 6, '#ffff00'], [2 / 6, '#00ff00'], [3 / 6, '#00ffff'], [4 / 6, '#0000ff'],
      [5 / 6, '#ff00ff'], [1, '#ff0000']];
    const colourBy = {
      amplitude: { values: e.amp.map(numberOrNaN), title: 'Ampl (dB)', scale: 'Viridis' },
      phase: {
        values: e.phase.map(function (p, i) { return typeof e.amp[i] === 'number' ? numberOrNaN(p) : NaN; }),
        title: 'Phase (deg)', scale: wheel, cmin: -180, cmax: 180,
      },
    };
    // Elements with no excitation (-Inf dB) have no colour of their own: they
    // are drawn grey, and with none excited there is no colour bar.
    const excited = colourBy.amplitude.values.some(isFinite);
    const size = n <= 100 ? 6 : n <= 2000 ? 4 : 2.5;
    const points = {
      type: 'scatter3d', mode: 'markers', name: 'elements', x: e.x, y: e.y, z: e.z,
      marker: excited ? {
        size: size, color: colourBy.amplitude.values, colorscale: colourBy.amplitude.scale,
        colorbar: { title: { text: colourBy.amplitude.title } }, line: { width: 0 },
      } : { size: size, color: '#888888', line: { width: 0 } },
      hovertext: hover, hoverinfo: 'text', showlegend: false,
    };
    const pointing = arrows(e, e.pointing, e.arrow, '#d62728', 'pointing', true);
    const xAxes = arrows(e, e.xaxis, 0.6 * e.arrow, '#2ca02c', 'x axes', false);
    // Equal lengths on every axis, with a flat array kept visible edge on.
    const span = [e.extent.x, e.extent.y, e.extent.z].map(function (r) { return r[1] - r[0]; });
    const largest = Math.max.apply(null, span.concat([e.arrow]));
    const ratio = span.map(function (s) { return Math.max(s, 0.1 * largest) / largest; });
    const axis = function (name, range) {
      const pad = 1.2 * e.arrow;
      return { title: { text: name + ' (' + u + ')' }, range: [range[0] - pad, range[1] + pad] };
    };
    const layout = {
      font: font, margin: { l: 0, r: 0, t: 40, b: 0 },
      title: { text: e.extentText, font: { size: 13 } },
      scene: {
        aspectmode: 'manual', aspectratio: { x: ratio[0], y: ratio[1], z: ratio[2] },
        xaxis: axis('x', e.extent.x), yaxis: axis('y', e.extent.y), zaxis: axis('z', e.extent.z),
      },
    };
    const div = document.getElementById('plot-elements');
    const drawn = Plotly.newPlot(div, [points].concat(pointing, xAxes), layout, config);

    // The switches: the colour, the pointing arrows and the x axes.
    const controls = document.getElementById('elements-controls');
    controls.innerHTML =
      'Colour by <label><input type="radio" name="colour" value="amplitude" checked> amplitude</label> ' +
      '<label><input type="radio" name="colour" value="phase"> phase</label> &nbsp; ' +
      '<label><input type="checkbox" id="show-pointing" checked> pointing</label> ' +
      '<label><input type="checkbox" id="show-xaxes"> x axes</label>';
    controls.querySelectorAll('input[name=colour]').forEach(function (input) {
      input.disabled = !excited;
      input.addEventListener('change', function () {
        const c = colourBy[input.value];
        Plotly.restyle(div, {
          'marker.color': [c.values], 'marker.colorscale': [c.scale], 'marker.colorbar.title.text': c.title,
          'marker.cmin': c.cmin === undefined ? null : c.cmin, 'marker.cmax': c.cmax === undefined ? null : c.cmax,
          'marker.cauto': c.cmin === undefined,
        }, [0]);
      });
    });
    document.getElementById('show-pointing').addEventListener('change', function (ev) {
      Plotly.restyle(div, { visible: ev.target.checked }, [1, 2]);
    });
    document.getElementById('show-xaxes').addEventListener('change', function (ev) {
      Plotly.restyle(div, { visible: ev.target.checked }, [3, 4]);
    });
    return drawn;
  }

  // The marks of a cut, as on the SVG plot: its peak, its -3 dB width, its
  // first nulls on the floor and its highest sidelobe.
  function cutMarks(cut, colour, floor, along) {
    const traces = [];
    const mark = function (x, y, symbol, text) {
      traces.push({
        type: 'scatter', mode: 'markers', x: [x], y: [y], legendgroup: cut.label, showlegend: false,
        marker: { symbol: symbol, size: 11, color: colour, line: { color: colour, width: 1.5 } },
        hovertext: [cut.label + ': ' + text], hoverinfo: 'text',
      });
    };
    if (!cut.lobed || !cut.peak) return traces;
    mark(cut.peak[0], cut.peak[1] + 1.5, cut.through ? 'triangle-down' : 'triangle-down-open',
      'peak ' + cut.peak[1].toFixed(2) + ' dB at ' + along + ' ' + cut.peak[0].toFixed(3));
    if (!cut.through) return traces;
    if (cut.halfPower) {
      const a = cut.halfPower[0], b = cut.halfPower[1], y = cut.halfPowerDb;
      traces.push({
        type: 'scatter', mode: 'lines', x: [a, a, null, a, b, null, b, b], y: [y - 1, y + 1, null, y, y, null, y - 1, y + 1],
        line: { color: colour, width: 2 }, legendgroup: cut.label, showlegend: false,
        hovertext: cut.label + ': -3 dB from ' + along + ' ' + a.toFixed(3) + ' to ' + b.toFixed(3), hoverinfo: 'text',
      });
    }
    if (cut.nulls)
      cut.nulls.forEach(function (t) { mark(t, floor + 1, 'triangle-up', 'first null at ' + along + ' ' + t.toFixed(3)); });
    if (cut.sidelobe)
      mark(cut.sidelobe[0], cut.sidelobe[1], 'circle-open',
        'highest sidelobe ' + cut.sidelobe[1].toFixed(2) + ' dB at ' + along + ' ' + cut.sidelobe[0].toFixed(3));
    return traces;
  }

  function drawCutPlot(id, cuts, conical, range, floor) {
    const div = document.getElementById(id);
    const along = conical ? 'phi' : 'theta';
    const traces = [], marks = [], annotations = [];
    cuts.forEach(function (cut) {
      const k = cut.index;
      const clipped = function (values) { return values.map(function (v) { return v === null ? null : Math.max(v, floor); }); };
      traces.push({
        type: 'scatter', mode: 'lines', name: cut.label, x0: cut.x0, dx: cut.dx, y: clipped(cut.db),
        line: { color: cut.colour, width: 1.4, dash: dashes[(k + Math.floor(k / 8)) % 8] }, legendgroup: cut.label,
        hovertemplate: cut.label + '<br>' + along + ' %{x:.3f} deg<br>%{y:.2f} dB<extra></extra>',
      });
      // With a reference polarisation the cut is its co-polar part, drawn
      // with its cross-polar part beside it, thin and dotted.
      if (cut.cross)
        traces.push({
          type: 'scatter', mode: 'lines', name: cut.label + ' cross-polar', x0: cut.x0, dx: cut.crossDx,
          y: clipped(cut.cross), line: { color: cut.colour, width: 1, dash: 'dot' }, legendgroup: cut.label,
          hovertemplate: cut.label + ' cross-polar<br>' + along + ' %{x:.3f} deg<br>%{y:.2f} dB<extra></extra>',
        });
      Array.prototype.push.apply(marks, cutMarks(cut, cut.colour, floor, along));
      if (cut.sidelobe)
        annotations.push({
          xref: 'paper', x: 1, xanchor: 'left', y: cut.sidelobe[1], yref: 'y', showarrow: false,
          text: cut.sidelobe[1].toFixed(2) + ' dB', font: { color: cut.colour, size: 12 },
        });
    });
    const layout = {
      font: font, margin: { l: 70, r: 80, t: 40, b: 60 }, hovermode: 'closest',
      title: { text: (conical ? 'Conical cuts' : 'Phi cuts') + ' (dB relative to the main beam)', font: { size: 14 } },
      xaxis: { title: { text: along + ' (deg)' }, range: range, zeroline: false },
      yaxis: { title: { text: 'dB relative to the main beam' }, range: [floor, 3], zeroline: false },
      legend: { orientation: 'h', y: -0.2 }, annotations: annotations,
    };
    return Plotly.newPlot(div, traces.concat(marks), layout, config);
  }

  function drawCuts(c) {
    const phi = [], conical = [];
    c.list.forEach(function (cut, k) {
      cut.index = k;
      (cut.conical ? conical : phi).push(cut);
    });
    const drawn = [];
    if (phi.length) drawn.push(drawCutPlot('plot-cuts-phi', phi, false, c.range, c.floor));
    if (conical.length) drawn.push(drawCutPlot('plot-cuts-conical', conical, true, c.range, c.floor));
    return Promise.all(drawn);
  }

  function drawMap(m, range) {
    const div = document.getElementById('plot-map-' + m.id);
    const uv = m.kind === 'uv';
    const columns = uv ? m.n : m.columns;
    const heat = {
      type: 'heatmap', z: rowsOf(m.db, columns), x0: m.x0, dx: m.dx, y0: m.y0, dy: m.dy,
      zmin: -range, zmax: 0, colorscale: 'Viridis', colorbar: { title: { text: 'dB' } },
      hovertemplate: (uv ? 'u %{x:.4f}, v %{y:.4f}' : 'azimuth %{x:.2f}, elevation %{y:.2f}') +
        '<br>%{z:.2f} dB<extra></extra>',
      hoverongaps: false,
    };
    const beams = {
      type: 'scatter', mode: 'markers', name: 'beams', showlegend: false,
      x: m.beams.map(function (b) { return uv ? b.u : b.az; }),
      y: m.beams.map(function (b) { return uv ? b.v : b.el; }),
      marker: {
        size: 16, color: 'rgba(0,0,0,0)',
        symbol: m.beams.map(function (b) { return b.label === 'main beam' ? 'x-thin-open' : 'circle-open'; }),
        line: { color: '#ff3030', width: 2 },
      },
      hovertext: m.beams.map(function (b) {
        return b.label + '<br>' + b.db.toFixed(2) + ' dB' + (uv ? '<br>theta ' + b.theta.toFixed(2) + ', phi ' +
          b.phi.toFixed(2) : '<br>azimuth ' + b.az.toFixed(2) + ', elevation ' + b.el.toFixed(2));
      }),
      hoverinfo: 'text',
    };
    const layout = {
      font: font, margin: { l: 60, r: 20, t: 40, b: 50 }, title: { text: m.title, font: { size: 14 } },
      xaxis: uv ? { title: { text: 'u' }, range: [-1.02, 1.02], zeroline: false, constrain: 'domain' }
        : { title: { text: 'azimuth (deg)' }, range: [-180, 180], zeroline: false, dtick: 30, constrain: 'domain' },
      yaxis: uv ? { title: { text: 'v' }, range: [-1.02, 1.02], zeroline: false, scaleanchor: 'x', constrain: 'domain' }
        : { title: { text: 'elevation (deg)' }, range: [-90, 90], zeroline: false, dtick: 30, scaleanchor: 'x', constrain: 'domain' },
      shapes: uv ? [{ type: 'circle', x0: -1, x1: 1, y0: -1, y1: 1, line: { color: '#444', width: 1 } }] : [],
      plot_bgcolor: '#ffffff',
    };
    return Plotly.newPlot(div, [heat, beams], layout, config);
  }

  function drawMaps(maps) {
    return Promise.all(maps.list.map(function (m) { return drawMap(m, maps.rangeDb); }));
  }

  // The radiation pattern as a surface: in each direction of the
  // azimuth/elevation grid, the distance from the centre is the level above
  // the floor.
  function drawSurface(s) {
    const m = data.maps.list.find(function (x) { return x.id === s.map; });
    const floor = s.floor;
    const x = [], y = [], z = [], colour = [], text = [];
    const rad = Math.PI / 180;
    for (let j = 0; j < m.rows; ++j) {
      const el = m.y0 + j * m.dy;
      const rx = [], ry = [], rz = [], rc = [], rt = [];
      for (let i = 0; i < m.columns; ++i) {
        const az = m.x0 + i * m.dx;
        const db = m.db[j * m.columns + i];
        const level = db === null ? floor : Math.max(db, floor);
        const r = (level - floor) / -floor;
        rx.push(r * Math.cos(el * rad) * Math.sin(az * rad));
        ry.push(r * Math.sin(el * rad));
        rz.push(r * Math.cos(el * rad) * Math.cos(az * rad));
        rc.push(level);
        rt.push('azimuth ' + az.toFixed(2) + ', elevation ' + el.toFixed(2) + '<br>' +
          (db === null ? 'no field' : db < floor ? 'below ' + floor + ' dB' : db.toFixed(2) + ' dB'));
      }
      x.push(rx);
      y.push(ry);
      z.push(rz);
      colour.push(rc);
      text.push(rt);
    }
    const surface = {
      type: 'surface', x: x, y: y, z: z, surfacecolor: colour, cmin: floor, cmax: 0, colorscale: 'Viridis',
      colorbar: { title: { text: 'dB' } }, text: text, hoverinfo: 'text', showscale: true,
    };
    const axis = function (name) { return { title: { text: name }, range: [-1.05, 1.05] }; };
    const layout = {
      font: font, margin: { l: 0, r: 0, t: 30, b: 0 },
      scene: { aspectmode: 'cube', xaxis: axis('x'), yaxis: axis('y'), zaxis: axis('z') },
    };
    return Plotly.newPlot(document.getElementById('plot-surface'), [surface], layout, config);
  }

  // The tolerance study: for each cut the nominal level, the trials' mean and
  // their percentile envelope, with the floor small errors are expected to
  // raise; and the distributions of the trials' figures.
  function drawTolerance(t) {
    const clipped = function (values) {
      return values.map(function (v) { return v === null ? null : Math.max(v, t.floor); });
    };
    const drawn = t.cuts.map(function (cut, k) {
      const line = function (name, values, colour, dash, width) {
        return {
          type: 'scatter', mode: 'lines', name: name, x0: cut.x0, dx: cut.dx, y: clipped(values),
          line: { color: colour, dash: dash, width: width },
          hovertemplate: name + '<br>' + cut.along + ' %{x:.3f} deg<br>%{y:.2f} dB<extra></extra>',
        };
      };
      const traces = [line('nominal', cut.nominal, '#222222', 'solid', 1.4),
        line('mean of the trials', cut.mean, '#1f77b4', 'dash', 1.6),
        line(t.percentile + 'th percentile', cut.envelope, '#d62728', 'dot', 1.6)];
      if (t.expectedFloor !== null)
        traces.push({
          type: 'scatter', mode: 'lines', name: 'expected floor sigma^2 / (eta N)', x: [-180, 180],
          y: [t.expectedFloor, t.expectedFloor], line: { color: '#2ca02c', dash: 'dashdot', width: 1.2 }, hoverinfo: 'skip',
        });
      const layout = {
        font: font, margin: { l: 70, r: 30, t: 40, b: 60 }, hovermode: 'closest',
        title: { text: cut.label + ': ' + t.trials + ' trials (dB relative to the nominal main beam)', font: { size: 14 } },
        xaxis: { title: { text: cut.along + ' (deg)' }, range: data.cuts.range, zeroline: false },
        yaxis: { title: { text: 'dB' }, range: [t.floor, 3], zeroline: false },
        legend: { orientation: 'h', y: -0.2 },
      };
      return Plotly.newPlot(document.getElementById('plot-tolerance-cut-' + k), traces, layout, config);
    });
    const panels = [['peakSidelobe', 'peak sidelobe (dB)'], ['directivityLoss', 'directivity loss (dB)'],
      ['pointingError', 'pointing error (deg)']].filter(function (p) { return t[p[0]] !== null; });
    const layout = {
      font: font, margin: { l: 60, r: 20, t: 40, b: 60 }, showlegend: false, bargap: 0.05,
      title: { text: 'The trials\' figures', font: { size: 14 } },
      grid: { rows: 1, columns: panels.length, pattern: 'independent' },
    };
    const histograms = panels.map(function (p, i) {
      const n = i ? String(i + 1) : '';
      layout['xaxis' + n] = { title: { text: p[1] } };
      layout['yaxis' + n] = { title: { text: i ? '' : 'trials' } };
      return {
        type: 'histogram', x: t[p[0]], xaxis: 'x' + n, yaxis: 'y' + n, marker: { color: '#1f77b4' },
        hovertemplate: p[1] + ' %{x}<br>%{y} trials<extra></extra>',
      };
    });
    drawn.push(Plotly.newPlot(document.getElementById('plot-tolerance-trials'), histograms, layout, config));
    return Promise.all(drawn);
  }

  // The scan study: the scan loss, the 3 dB beamwidth and the peak sidelobe
  // against the scan angle, a curve for each plane phi, the onset of grating
  // lobes marked.
  function drawScan(s) {
    const panels = [['loss', 'scan loss (dB)'], ['width', '3 dB beamwidth (deg)'], ['sidelobe', 'peak sidelobe (dB)']];
    const layout = {
      font: font, margin: { l: 60, r: 20, t: 40, b: 60 }, hovermode: 'closest',
      title: { text: 'Scan', font: { size: 14 } }, grid: { rows: 1, columns: panels.length, pattern: 'independent' },
      legend: { orientation: 'h', y: -0.25 }, shapes: [],
    };
    const traces = [];
    panels.forEach(function (p, i) {
      const n = i ? String(i + 1) : '';
      layout['xaxis' + n] = { title: { text: 'scan angle theta (deg)' }, zeroline: false };
      layout['yaxis' + n] = { title: { text: p[1] }, zeroline: false };
      s.phis.forEach(function (phi, k) {
        const points = s.points.filter(function (q) { return q.phi === phi; });
        traces.push({
          type: 'scatter', mode: 'lines+markers', name: 'phi ' + phi, legendgroup: 'phi ' + phi, showlegend: i === 0,
          x: points.map(function (q) { return q.theta; }), y: points.map(function (q) { return q[p[0]]; }),
          xaxis: 'x' + n, yaxis: 'y' + n, line: { color: s.colours[k], width: 1.6 },
          marker: { size: 5, color: s.colours[k] },
          hovertemplate: 'phi ' + phi + ', theta %{x}<br>' + p[1] + ' %{y}<extra></extra>',
        });
        if (s.onset[k] !== null)
          layout.shapes.push({
            type: 'line', xref: 'x' + n, yref: 'y' + n + ' domain', x0: s.onset[k], x1: s.onset[k], y0: 0, y1: 1,
            line: { color: s.colours[k], width: 1, dash: 'dot' },
          });
      });
    });
    return Plotly.newPlot(document.getElementById('plot-scan'), traces, layout, config);
  }

  const drawers = {
    elements: drawElements, cuts: drawCuts, maps: drawMaps, surface: drawSurface, tolerance: drawTolerance, scan: drawScan,
  };

  // Every drawer runs, whatever became of the others; the body says when all
  // are done, and a drawer that fails says so on the page and on the console.
  const drawing = data.sections.map(function (name) {
    return Promise.resolve().then(function () { return drawers[name](data[name]); }).catch(function (err) {
      const p = document.createElement('p');
      p.className = 'warning';
      p.textContent = 'The ' + name + ' could not be drawn: ' + err;
      document.getElementById(name).appendChild(p);
      console.error('kaldo report: ' + name + ': ' + err);
    });
  });
  Promise.all(drawing).then(function () { document.body.setAttribute('data-drawn', 'yes'); });
})();
