// placeholder until the counting command lands
