// placeholder until the headless UI lands
